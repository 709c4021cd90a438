# In a window on SDL's dummy display, with SDL's disk audio device standing in for a sound
# card: the login music and the buttons' clicks are mixed and written out, without a warning.
source "$(dirname "$0")/lib.bash"

listen "frames 30
press ShowSignUp
frames 30
press ShowSignIn
frames 120"
expect_rc 0
if grep -qE "^(warning|error):" <<<"$ERR"; then fail "warnings or errors while playing"; fi
grep -qF "runs silent" <<<"$ERR" && fail "the disk audio device was not used"
[ -s "$RAW" ] || fail "nothing was written to the disk audio device"
# The music alone is well above silence.
awk -v l="$LEVEL" 'BEGIN { exit !(l > 0.01) }' || fail "the sound written is silent (level $LEVEL)"
echo "sound on a disk audio device: ok (level $LEVEL)"
