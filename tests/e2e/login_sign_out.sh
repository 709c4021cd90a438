# Signing out from the profile window forgets the player on this device: the login scene
# comes back as on a first launch, and the next launch stays there. A guest confirms first.
source "$(dirname "$0")/lib.bash"

play "press GuestLogin
wait 3
active BuildingRoot
prefs playerId
press OpenPlayerInfoWnd
frames 2
press BtnSignOut
frames 2
press DisableAutoLogin
frames 5
active LoginCanvas/Tutorial
prefs playerId
prefs guest_password"
expect_rc 0
[ "$(sed -n 1p <<<"$OUT")" = "true" ] || fail "the guest did not reach the village"
ID="$(sed -n 2p <<<"$OUT")"
[ -n "$ID" ] && [ "$ID" != "(absent)" ] || fail "no player id was saved before signing out"
[ "$(sed -n 3,5p <<<"$OUT")" = "true
(absent)
(absent)" ] || fail "after signing out the login scene is not shown as a first launch"
[ "$(grep -cF "First Time Opening" <<<"$ERR")" -eq 2 ] || fail "signing out did not count the login scene as a first launch"

play "frames 2
wait 3
active LoginCanvas/SignIn
prefs playerId
active BuildingRoot"
expect_driver_failed "line 5: no node at BuildingRoot"
expect_out "true
(absent)"
! grep -qF "User signed in successfully" <<<"$ERR" || fail "the signed-out player was signed in again"
echo "sign out from the profile window: ok"
