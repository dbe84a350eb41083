#!/bin/sh
# Installs the Debian packages the build, the content builder and the tests need. As root
# the missing ones are installed; otherwise the one apt-get line that would do it is shown.
set -e

PACKAGES="cmake ninja-build g++ pkg-config
  libsdl2-dev libx11-dev zlib1g-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev libenet-dev
  libfreetype-dev fonts-dejavu-core
  libegl-mesa0 libgl1-mesa-dri libegl-dev libgl-dev libgles-dev libopengl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick assimp-utils libassimp-dev libstb-dev libgif-dev libsdl2-image-dev
  espeak-ng clang-format-14 xvfb xdotool x11-apps
  clang libclang-rt-dev"

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends $missing
else
  echo "These Debian packages are missing. Install them with:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
