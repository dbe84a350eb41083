#!/bin/sh
# Soak: bot matches one after another for a given time in one run of the game on a private
# X server (Xvfb), started the way the end-to-end runs start it (a copy of the runtime
# folder, SDL's X11 driver, Mesa's software OpenGL, silent sound) and played as a player
# plays: Play Now, Arcade, some movement and firing, Escape back to the Play Now screen,
# Arcade again; at the end Surrender. Every minute it reports the game's resident memory
# (now and the most in that minute) and the matches begun; anything the game writes to
# standard error is shown. It is the two-minute test `make test` runs
# (soak.SoakRun.*), played for longer. Not part of `make test`.
#   usage: soak.sh [MINUTES] [BUILD_DIR] [MATCH_SECONDS]   (30 minutes, build/, 120 s)
# Ends with 1 when a match did not begin or end, the game failed or wrote to standard
# error, or what a match left resident on the Play Now screen grew by more than 5 % over
# what the first minute's matches left.
set -u
cd "$(dirname "$0")/.."
minutes=${1:-30}
build=${2:-build}
match_seconds=${3:-120}
program="$build/tests/test_soak"
if [ ! -x "$program" ] || [ ! -x "$build/run/game" ]; then
    echo "no $program or $build/run/game: run 'make build' first" >&2
    exit 1
fi
echo "soak: $minutes minute(s) of bot matches of $match_seconds s from a copy of $build/run"
exec env TAVRINEL_SOAK_MINUTES="$minutes" TAVRINEL_SOAK_MATCH_SECONDS="$match_seconds" \
    "$program" --gtest_filter='SoakRun.*'
