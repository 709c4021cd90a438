# The driver reads standard input, prints one line per query and stops at a bad line.
source "$(dirname "$0")/lib.bash"

play "frames 5
prefs nothing-here
wait 0.5"
expect_rc 0
expect_out "(absent)"

play "frames 1
teleport home
frames 1"
expect_driver_failed "line 2: unknown command 'teleport'"

play "frames 1
quit
this line is never read"
expect_rc 0

set +e
"$GAME" --headless --drive "$WORK/no-such-script" --profile "$PROFILE" >/dev/null 2>"$WORK/err"
RC=$?
set -e
ERR="$(cat "$WORK/err")"
expect_rc 1
expect_err_has "cannot read the driver script"
echo "driver basics: ok"
