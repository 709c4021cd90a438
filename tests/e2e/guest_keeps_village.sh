# A guest keeps the village: from the profile window an e-mail and a password are attached to
# the guest's account (an e-mail another account has is refused with a tip); the device
# forgets the guest, the sign-out asks nothing, and a sign-in with the e-mail, on this device
# and on another one, finds the same village. Over the network, against one server.
source "$(dirname "$0")/lib.bash"
SERVED="$2"

trap '[ -n "${SERVER:-}" ] && kill $SERVER 2>/dev/null; rm -rf "$WORK"' EXIT
start_server

PROFILE="$WORK/taken"
play "press ShowSignUp
type NameInputBoxChanges taken@example.com
type PasswordInputBoxChanges taken-pass-1
press CreateNewAccount
wait 3
active BuildingRoot" --backend "$URL"
expect_out "true"

# The guest upgrades the farm, so that the village is theirs to recognise.
PROFILE="$WORK/guest"
play "press GuestLogin
wait 3
prefs playerId
press OpenShopWnd
press BtnAddLevel 0
frames 2
press OpenPlayerInfoWnd
frames 2
active GameRoot/Canvas/PlayerInfoWnd/Board/BtnOpenKeepVillage
press OpenKeepVillageWnd
type KeepVillageEmail Taken@example.com
type KeepVillagePassword cara-pass-1
press BtnKeepVillage
wait 1
tips
prefs guest_email
type KeepVillageEmail cara@example.com
press BtnKeepVillage
wait 1
tips
prefs guest_email
prefs guest_password
active GameRoot/Canvas/PlayerInfoWnd/Board/BtnOpenKeepVillage
text GameRoot/Canvas/PlayerInfoWnd/Board/TxtName" --backend "$URL"
expect_rc 0
ID="$(sed -n 1p <<<"$OUT")"
[ "$(sed -n 2p <<<"$OUT")" = "true" ] || fail "the profile offers a guest no way to keep the village"
[ "$(sed -n 3p <<<"$OUT")" = "That e-mail already belongs to an account. Choose another e-mail to keep this village." ] ||
  fail "an e-mail of another account was not refused with its tip: $OUT"
grep -q '^guest.*@' <<<"$(sed -n 4p <<<"$OUT")" || fail "the refusal made the device forget the guest: $OUT"
TIP="$(sed -n 5p <<<"$OUT")"  # the refusal's tip may still be on screen before it
[ "${TIP##* | }" = "Your village is kept. Sign in with cara@example.com from now on." ] || fail "no tip says the village is kept: $OUT"
[ "$(sed -n 6,9p <<<"$OUT")" = "(absent)
(absent)
false
cara@example.com" ] || fail "the village was not kept: $OUT"

# No guest any more: the sign-out asks nothing.
play "wait 4
active BuildingRoot
press OpenPlayerInfoWnd
frames 2
press BtnSignOut
frames 5
prefs playerId" --backend "$URL"
expect_out "true
(absent)"
play "type InputBoxChanged cara@example.com
type PasswordInputBoxChanges cara-pass-1
press EnterGame
wait 3
prefs playerId
db PlayerData/$ID" --backend "$URL"
expect_rc 0
[ "$(sed -n 1p <<<"$OUT")" = "$ID" ] || fail "the sign-in with the e-mail reached another account: $OUT"
grep -q '"brokenness":0,"level":2' <<<"$OUT" || fail "the village is not the guest's: $OUT"

fresh_profile
play "type InputBoxChanged cara@example.com
type PasswordInputBoxChanges cara-pass-1
press EnterGame
wait 3
prefs playerId" --backend "$URL"
expect_out "$ID"
echo "a guest keeps the village: ok"
