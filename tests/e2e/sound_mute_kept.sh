# A player mutes the game and quits; the next launch on the device is silent from its first
# frame (written to SDL's disk audio device), and unmuting is kept the same way.
source "$(dirname "$0")/lib.bash"

level() {  # level RAW: the sound's loudness, interleaved 32-bit floats
  od -An -v -f -w4 "$1" | awk '{ s += $1 * $1; n++ } END { if (n) printf "%.4f", sqrt(s / n); else print 0 }'
}
listen() {  # listen SCRIPT: plays it in a window with the disk audio device; sets LEVEL
  local raw="$WORK/audio.raw"
  rm -f "$raw"
  set +e
  printf '%s\n' "$1" | SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" \
    "$GAME" --profile "$PROFILE" --drive - >"$WORK/out" 2>"$WORK/err"
  RC=$?
  set -e
  OUT="$(cat "$WORK/out")"
  ERR="$(cat "$WORK/err")"
  expect_rc 0
  [ -s "$raw" ] || fail "nothing was written to the disk audio device"
  LEVEL="$(level "$raw")"
}

play "press GuestLogin
wait 3
press ToggleMute
prefs SoundMuted"
expect_rc 0
expect_out "1"
listen "frames 150"
awk -v l="$LEVEL" 'BEGIN { exit !(l < 0.001) }' || fail "the next launch is not silent (level $LEVEL)"

listen "frames 60
press ToggleMute
frames 60
prefs SoundMuted"
[ "$OUT" = "0" ] || fail "unmuting was not kept: $OUT"
listen "frames 150"
awk -v l="$LEVEL" 'BEGIN { exit !(l > 0.01) }' || fail "the launch after unmuting is silent (level $LEVEL)"
echo "the mute choice is kept across runs: ok"
