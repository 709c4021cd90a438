# A game left suspended for longer than its session can be renewed: the player is told,
# and the change made meanwhile is saved once the account has signed in again.
source "$(dirname "$0")/lib.bash"

play "press ShowSignUp
type NameInputBoxChanges dee@example.com
type PasswordInputBoxChanges dee-password-1
press CreateNewAccount
wait 3
prefs playerId
clock +3456000
press OpenPlayerInfoWnd
press BtnChangeName
type InputBoxChangeEnd Dee
wait 1
tips
press BtnSignOut
frames 5
type InputBoxChanged dee@example.com
type PasswordInputBoxChanges dee-password-1
press EnterGame
wait 3
active BuildingRoot"
expect_rc 0
ID="$(sed -n 1p <<<"$OUT")"
[ "$(sed -n 2p <<<"$OUT")" = "Your session has ended. Please sign in again." ] || fail "the player was not told"
[ "$(sed -n 3p <<<"$OUT")" = "true" ] || fail "signing in again did not reach the village"

play "db PlayerData/$ID"
grep -qF '"playerName":"Dee"' <<<"$OUT" || fail "the change made while the session had ended was lost"
echo "a session that ends during play: ok"
