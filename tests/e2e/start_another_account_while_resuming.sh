# The next launch resumes Ann, who is saved on the device; before her village is up the
# player signs in as Bo with the form, or takes a guest account: that account reaches its
# village, and nothing of Ann's resume is refused or switched back to.
source "$(dirname "$0")/lib.bash"

play "press ShowSignUp
type NameInputBoxChanges bo@example.com
type PasswordInputBoxChanges bo-password-1
press CreateNewAccount
wait 3
press OpenPlayerInfoWnd
frames 2
press BtnSignOut
frames 5
press ShowSignUp
type NameInputBoxChanges ann@example.com
type PasswordInputBoxChanges ann-password-1
press CreateNewAccount
wait 3
prefs playerId"
expect_rc 0
ANN="$OUT"
BO="$(tool accounts | awk '$2 == "bo@example.com" {print $1}')"
[ -n "$ANN" ] && [ "$ANN" != "(absent)" ] && [ -n "$BO" ] || fail "the two accounts were not made"
cp -r "$PROFILE" "$WORK/ann-saved"

takes_over() {
  rm -rf "$PROFILE"
  cp -r "$WORK/ann-saved" "$PROFILE"
  play "$1
wait 3
active BuildingRoot
prefs playerId"
  expect_rc 0
  [ "$(sed -n 1p <<<"$OUT")" = "true" ] || fail "$2 did not reach a village"
  PLAYER="$(sed -n 2p <<<"$OUT")"
  [ "$PLAYER" != "$ANN" ] || fail "$2 was switched back to the saved player"
  ! grep -qF "permission denied" <<<"$ERR" || fail "$2: requests were refused: $(grep -F "permission denied" <<<"$ERR" | head -3)"
}

SIGN_IN_BO="type InputBoxChanged bo@example.com
type PasswordInputBoxChanges bo-password-1
press EnterGame"
takes_over "$SIGN_IN_BO" "signing in as Bo at launch"
[ "$PLAYER" = "$BO" ] || fail "Bo is not the player: $PLAYER"
takes_over "frames 1
$SIGN_IN_BO" "signing in as Bo while Ann loads"
[ "$PLAYER" = "$BO" ] || fail "Bo is not the player: $PLAYER"
takes_over "press GuestLogin" "a guest at launch"
echo "another account while the saved one resumes: ok"
