# Two accounts take turns on one device: Bo, who befriended and raided Ann, signs out and Ann
# signs in on the same run. Ann's stored record keeps her friends, the raid's revenge entry
# and inbox message, and her energy, whether Bo signed in by hand or was resumed at launch;
# on the local backend and over the network.
source "$(dirname "$0")/lib.bash"
SERVED="$2"
trap '[ -n "${SERVER:-}" ] && kill $SERVER 2>/dev/null; rm -rf "$WORK"' EXIT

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

# friends, revenge, unread messages and energy of a stored record, one a line.
private_part() {
  grep -o '"friends":\[[^]]*\]' <<<"$1" || echo "no friends"
  grep -o '"revenge":\[[^]]*\]' <<<"$1" || echo "no revenge"
  grep -o '"unreadMessages":\[[^]]*\]' <<<"$1" || echo "no messages"
  echo "energy $(field energy "$1")"
}

# scenario [game options…]: the whole story on a fresh profile.
scenario() {
  fresh_profile
  play "press ShowSignUp
type NameInputBoxChanges ann@example.com
type PasswordInputBoxChanges ann-password-1
press CreateNewAccount
wait 3
prefs playerId
$SIGN_OUT
press ShowSignUp
type NameInputBoxChanges bo@example.com
type PasswordInputBoxChanges bo-password-1
press CreateNewAccount
wait 3
prefs playerId
befriend ann@example.com
wait 2
press OpenAttackerWnd
wait 0.5
press BtnAttack 1
wait 3
press BtnAttack 0
wait 4
$SIGN_OUT" "$@"
  expect_rc 0
  ANN="$(sed -n 1p <<<"$OUT")"
  BO="$(sed -n 2p <<<"$OUT")"
  [ -n "$ANN" ] && [ "$ANN" != "(absent)" ] && [ -n "$BO" ] && [ "$BO" != "(absent)" ] || fail "the two accounts were not made"
  play "$ANN_IN
db PlayerData/$ANN
$SIGN_OUT" "$@"
  expect_rc 0
  BEFORE="$(private_part "$(sed -n 1p <<<"$OUT")")"
  grep -qF "\"playerId\":\"$BO\"" <<<"$(sed -n 2p <<<"$BEFORE")" || fail "Bo's raid left no revenge entry: $BEFORE"
  grep -qF "raided your village" <<<"$BEFORE" || fail "Bo's raid left no message: $BEFORE"

  check_ann "$BO_IN
$SIGN_OUT
$ANN_IN
prefs playerId
db PlayerData/$ANN" "Bo signed in by hand" "$@"
  play "$BO_IN
prefs playerId" "$@"
  expect_rc 0
  [ "$OUT" = "$BO" ] || fail "Bo was not saved on the device"
  check_ann "wait 2
active BuildingRoot
$SIGN_OUT
$ANN_IN
prefs playerId
db PlayerData/$ANN" "Bo was resumed" "$@"
}

# check_ann SCRIPT WHAT [game options…]: the run ends with Ann's id and her record as she reads it.
check_ann() {
  local script="$1" what="$2"
  shift 2
  play "$script" "$@"
  expect_rc 0
  [ "$(tail -n 2 <<<"$OUT" | head -n 1)" = "$ANN" ] || fail "Ann did not become the player ($what)"
  AFTER="$(private_part "$(tail -n 1 <<<"$OUT")")"
  [ "$AFTER" = "$BEFORE" ] || fail "Ann's record lost a part after $what:
$AFTER
expected:
$BEFORE"
  play "wait 2
$SIGN_OUT" "$@"
  expect_rc 0
}

scenario
start_server
scenario --backend "$URL"
echo "the next account on a device keeps its record: ok"
