# Headless with no driver script the game runs at real time until stopped, says how to stop
# it, and its log does not grow by the same line over and over.
source "$(dirname "$0")/lib.bash"

set +e
timeout --preserve-status -s INT 3 "$GAME" --headless --profile "$PROFILE" >"$WORK/out" 2>"$WORK/err" </dev/null
RC=$?
set -e
OUT="$(cat "$WORK/out")"
ERR="$(head -c 20000 "$WORK/err")"
expect_rc 0  # stopped by Ctrl+C, cleanly
expect_err_has "press Ctrl+C to stop"
[ "$(stat -c %s "$WORK/err")" -lt 20000 ] || fail "the log grew to $(stat -c %s "$WORK/err") bytes in three seconds"
[ "$(grep -cx "info: Loading" "$WORK/err")" -lt 10 ] || fail "\"Loading\" was written line by line"
REPEATS="$(sed -n 's/^info: Loading (repeated \([0-9]*\) times)$/\1/p' "$WORK/err" | head -n 1)"
[ -n "$REPEATS" ] || fail "no count of the repeated \"Loading\" lines"
[ "$REPEATS" -lt 400 ] || fail "$REPEATS frames in three seconds: frames are not held to real time"
echo "headless without a driver: ok"
