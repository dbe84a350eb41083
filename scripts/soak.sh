#!/bin/sh
# Soak: runs the game again and again for a given time on a private X server (Xvfb), the
# way the end-to-end runs start it (a copy of the runtime folder, SDL's X11 driver, Mesa's
# software OpenGL, silent sound). Each run is left idle in the front end for RUN_SECONDS
# (it goes round the intro, the logo screens and the main menu), then ended as a player
# does: Escape, then the main menu's Surrender icon. Every minute it reports the resident
# memory of the game (now and the most in that minute) and the runs so far; anything a run
# writes to standard error, and an exit code other than 0, is shown. Not part of `make test`.
#   usage: soak.sh [MINUTES] [BUILD_DIR] [RUN_SECONDS]   (30 minutes, build/, 300 s)
# Ends with 1 when a run failed, did not end, or wrote to standard error.
set -u
cd "$(dirname "$0")/.."
minutes=${1:-30}
build=${2:-build}
run_seconds=${3:-300}
run="$build/run"
if [ ! -x "$run/game" ]; then
    echo "no $run/game: run 'make build' first" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrinel-soak-XXXXXX")
xvfb=""
game=""
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The server writes its display number to the pipe once it takes connections.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$work/display" || {
    echo "Xvfb did not start" >&2
    exit 1
}

mkdir "$work/tavrinel"
for file in "$run"/*; do
    case "$file" in *.rec | */dabber.log) continue ;; esac
    cp -R "$file" "$work/tavrinel/"
done

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
x() { DISPLAY=":$number" xdotool "$@" 2>/dev/null; }

# The 640 x 480 game window's id and its top-left corner, or nothing.
display_window() {
    for id in $(x search --onlyvisible --class game); do
        geometry=$(x getwindowgeometry "$id")
        case "$geometry" in *"Geometry: 640x480"*)
            position=$(echo "$geometry" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
            echo "$id $position"
            return
            ;;
        esac
    done
}

# Escape skips the intro; the Surrender icon (main_menu_screen.h) is pressed until the game
# ends. The pointer comes from beside the icon, so the game sees it move.
quit_game() {
    set -- $(display_window)
    [ $# -eq 3 ] || return
    x windowfocus "$1" keydown Escape sleep 0.2 keyup Escape
    sx=$(sed -n 's/.*SURRENDER_ICON_X = \([0-9]*\), SURRENDER_ICON_Y = \([0-9]*\).*/\1/p' frontend/main_menu_screen.h)
    sy=$(sed -n 's/.*SURRENDER_ICON_X = \([0-9]*\), SURRENDER_ICON_Y = \([0-9]*\).*/\2/p' frontend/main_menu_screen.h)
    x mousemove --sync $(($2 + sx + 3)) $(($3 + sy + 3)) mousemove --sync $(($2 + sx)) $(($3 + sy)) \
        mousedown 1 sleep 0.2 mouseup 1
}

echo "soak: $minutes minute(s) on display :$number from a copy of $run"
printf '%6s %6s %12s %12s %8s\n' minute runs "rss now kB" "rss max kB" failures
start=$(date +%s)
end=$((start + minutes * 60))
next=$((start + 60))
runs=0
failures=0
minute=0
peak=0
while :; do
    (cd "$work/tavrinel" && exec env DISPLAY=":$number" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 \
        SDL_AUDIODRIVER=dummy ./game >"$work/out" 2>"$work/err") &
    game=$!
    now_rss=0
    started=$(date +%s)
    quit_at=$((started + run_seconds))
    [ "$quit_at" -gt "$end" ] && quit_at=$end
    while kill -0 "$game" 2>/dev/null; do
        value=$(rss "$game")
        if [ -n "$value" ]; then
            now_rss=$value
            [ "$value" -gt "$peak" ] && peak=$value
        fi
        sleep 0.5
        now=$(date +%s)
        if [ "$now" -ge "$next" ]; then
            minute=$((minute + 1))
            printf '%6d %6d %12d %12d %8d\n' "$minute" "$runs" "$now_rss" "$peak" "$failures"
            next=$((next + 60))
            peak=0
        fi
        if [ "$now" -ge "$quit_at" ]; then
            quit_game
            if [ "$now" -ge $((quit_at + 60)) ]; then
                echo "run $((runs + 1)): did not end a minute after Surrender" >&2
                kill "$game"
            fi
        fi
    done
    wait "$game"
    code=$?
    game=""
    runs=$((runs + 1))
    if [ "$code" -ne 0 ] || [ -s "$work/err" ]; then
        failures=$((failures + 1))
        echo "run $runs: exit code $code" >&2
        sed 's/^/  stderr: /' "$work/err" >&2
    fi
    [ "$(date +%s)" -ge "$end" ] && break
done
echo "soak: $runs runs in $minutes minute(s), $failures failed"
[ "$failures" -eq 0 ]
