# In a window on SDL's dummy display, with SDL's disk audio device standing in for a sound
# card: the login music and the buttons' clicks are mixed and written out, without a warning.
source "$(dirname "$0")/lib.bash"

RAW="$WORK/audio.raw"
set +e
printf '%s\n' "frames 30
press ShowSignUp
frames 30
press ShowSignIn
frames 120" |
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$RAW" \
  "$GAME" --profile "$PROFILE" --drive - >"$WORK/out" 2>"$WORK/err"
RC=$?
set -e
OUT="$(cat "$WORK/out")"
ERR="$(cat "$WORK/err")"
expect_rc 0
if grep -qE "^(warning|error):" <<<"$ERR"; then fail "warnings or errors while playing"; fi
grep -qF "runs silent" <<<"$ERR" && fail "the disk audio device was not used"
[ -s "$RAW" ] || fail "nothing was written to the disk audio device"
# Interleaved 32-bit floats; the music alone is well above silence.
LEVEL="$(od -An -v -f -w4 "$RAW" | awk '{ s += $1 * $1; n++ } END { if (n) printf "%.4f", sqrt(s / n); else print 0 }')"
awk -v l="$LEVEL" 'BEGIN { exit !(l > 0.01) }' || fail "the sound written is silent (level $LEVEL)"
echo "sound on a disk audio device: ok (level $LEVEL)"
