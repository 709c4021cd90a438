# scripts/play on a machine without a display installs and builds first, then says that
# there is no display; with --headless it starts the game it built.
source "$(dirname "$0")/lib.bash"
CHECKOUT="$(cd "$(dirname "$0")/../.." && pwd)"

# A checkout whose build only leaves a note and whose game only says how it was started.
mkdir -p "$WORK/tree/scripts" "$WORK/tree/build/default/src/app"
cp "$CHECKOUT/scripts/play" "$WORK/tree/scripts/play"
printf '%s\n' '#!/usr/bin/env bash' "echo built >\"$WORK/built\"" >"$WORK/tree/scripts/build"
printf '%s\n' '#!/usr/bin/env bash' 'echo "game $*"' >"$WORK/tree/build/default/src/app/mealvillage"
chmod +x "$WORK/tree/build/default/src/app/mealvillage"

run_play() {
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER bash "$WORK/tree/scripts/play" "$@" >"$WORK/out" 2>"$WORK/err"
  RC=$?
  set -e
  OUT="$(cat "$WORK/out")"
  ERR="$(cat "$WORK/err")"
}

run_play
expect_rc 1
[ -f "$WORK/built" ] || fail "it stopped before building"
expect_err_has "there is no display here"
expect_out ""

rm "$WORK/built"
run_play --headless --frames 1
expect_rc 0
[ -f "$WORK/built" ] || fail "it did not build"
expect_out "game --headless --frames 1"
echo "play without a display: ok"
