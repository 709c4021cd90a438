# A profile is played by one process at a time: a second one says so in one line and
# exits; once the first has quit, the profile opens again.
source "$(dirname "$0")/lib.bash"

pipe_game first
[ "$(pipe_ask "prefs started")" = "(absent)" ] || fail "the first game did not start"

play "frames 1"
expect_rc 1
[ "$(wc -l <<<"$ERR")" -eq 1 ] || fail "the second game said more than one line"
expect_err_has "is in use by another mealvillage"

pipe_say quit
pipe_close
[ "$RC" -eq 0 ] || fail "the first game failed"
play "frames 1"
expect_rc 0
echo "a profile in use: ok"
