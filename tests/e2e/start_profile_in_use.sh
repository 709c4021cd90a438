# A profile is played by one process at a time: a second one says so in one line and
# exits; once the first has quit, the profile opens again.
source "$(dirname "$0")/lib.bash"

mkfifo "$WORK/script"
"$GAME" --headless --profile "$PROFILE" --drive "$WORK/script" >"$WORK/first" 2>"$WORK/first.err" &
FIRST=$!
exec 3>"$WORK/script"
echo "prefs started" >&3
for _ in $(seq 100); do [ -s "$WORK/first" ] && break; sleep 0.1; done
[ "$(cat "$WORK/first")" = "(absent)" ] || { OUT="$(cat "$WORK/first")"; ERR="$(cat "$WORK/first.err")"; fail "the first game did not start"; }

play "frames 1"
expect_rc 1
[ "$(wc -l <<<"$ERR")" -eq 1 ] || fail "the second game said more than one line"
expect_err_has "is in use by another mealvillage"

echo "quit" >&3
exec 3>&-
wait "$FIRST" || fail "the first game failed"
play "frames 1"
expect_rc 0
echo "a profile in use: ok"
