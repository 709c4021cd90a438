# A player mutes the game and quits; the next launch on the device is silent from its first
# frame (written to SDL's disk audio device), and unmuting is kept the same way.
source "$(dirname "$0")/lib.bash"

play "press GuestLogin
wait 3
press ToggleMute
prefs SoundMuted"
expect_rc 0
expect_out "1"
listen "frames 150"
expect_rc 0
[ -s "$RAW" ] || fail "nothing was written to the disk audio device"
awk -v l="$LEVEL" 'BEGIN { exit !(l < 0.001) }' || fail "the next launch is not silent (level $LEVEL)"

listen "frames 60
press ToggleMute
frames 60
prefs SoundMuted"
expect_rc 0
[ "$OUT" = "0" ] || fail "unmuting was not kept: $OUT"
listen "frames 150"
expect_rc 0
awk -v l="$LEVEL" 'BEGIN { exit !(l > 0.01) }' || fail "the launch after unmuting is silent (level $LEVEL)"
echo "the mute choice is kept across runs: ok"
