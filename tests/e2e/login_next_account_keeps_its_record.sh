# Two accounts take turns on one device: Bo, who befriended and raided Ann, signs out and Ann
# signs in on the same run. Ann's stored record keeps her friends, the raid's revenge entry
# and inbox message, and her energy, whether Bo signed in by hand or was resumed at launch.
source "$(dirname "$0")/lib.bash"

ANN_IN="type InputBoxChanged ann@example.com
type PasswordInputBoxChanges ann-password-1
press EnterGame
wait 3"
BO_IN="type InputBoxChanged bo@example.com
type PasswordInputBoxChanges bo-password-1
press EnterGame
wait 3"
SIGN_OUT="press OpenPlayerInfoWnd
frames 2
press BtnSignOut
frames 5"

play "press ShowSignUp
type NameInputBoxChanges ann@example.com
type PasswordInputBoxChanges ann-password-1
press CreateNewAccount
wait 3
$SIGN_OUT
press ShowSignUp
type NameInputBoxChanges bo@example.com
type PasswordInputBoxChanges bo-password-1
press CreateNewAccount
wait 3
befriend ann@example.com
wait 2
press OpenAttackerWnd
wait 0.5
press BtnAttack 1
wait 3
press BtnAttack 0
wait 4
$SIGN_OUT"
expect_rc 0
ANN="$(tool accounts | awk '$2 == "ann@example.com" {print $1}')"
BO="$(tool accounts | awk '$2 == "bo@example.com" {print $1}')"
[ -n "$ANN" ] && [ -n "$BO" ] || fail "the two accounts were not made"

# friends, revenge, unread messages and energy of Ann's stored record, one a line.
private_part() {
  local record
  record="$(tool get "PlayerData/$ANN")"
  grep -o '"friends":\[[^]]*\]' <<<"$record" || echo "no friends"
  grep -o '"revenge":\[[^]]*\]' <<<"$record" || echo "no revenge"
  grep -o '"unreadMessages":\[[^]]*\]' <<<"$record" || echo "no messages"
  echo "energy $(field energy "$record")"
}
BEFORE="$(private_part)"
grep -qF "\"playerId\":\"$BO\"" <<<"$(sed -n 2p <<<"$BEFORE")" || fail "Bo's raid left no revenge entry: $BEFORE"
grep -qF "raided your village" <<<"$BEFORE" || fail "Bo's raid left no message: $BEFORE"
cp -r "$PROFILE" "$WORK/after-setup"

check_ann() {
  play "$1"
  expect_rc 0
  [ "$(tail -n 1 <<<"$OUT")" = "$ANN" ] || fail "Ann did not become the player ($2)"
  AFTER="$(private_part)"
  [ "$AFTER" = "$BEFORE" ] || fail "Ann's record lost a part after $2:
$AFTER
expected:
$BEFORE"
}

check_ann "$BO_IN
$SIGN_OUT
$ANN_IN
prefs playerId" "Bo signed in by hand"

rm -rf "$PROFILE"
cp -r "$WORK/after-setup" "$PROFILE"
play "$BO_IN
prefs playerId"
expect_rc 0
[ "$OUT" = "$BO" ] || fail "Bo was not saved on the device"
check_ann "wait 2
active BuildingRoot
$SIGN_OUT
$ANN_IN
prefs playerId" "Bo was resumed"
echo "the next account on a device keeps its record: ok"
