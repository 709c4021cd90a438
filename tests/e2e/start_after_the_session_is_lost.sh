# A saved player whose session the profile has lost is not left on "Loading": a guest is
# signed in again with the account kept on the device; a typed account gets the sign-in
# form with a tip, and signing in by hand reaches the village.
source "$(dirname "$0")/lib.bash"

new_guest
GUEST="$OUT"
rm -rf "$PROFILE/session"
play "wait 3
active BuildingRoot
prefs playerId"
expect_rc 0
expect_out "true
$GUEST"

fresh_profile
play "press ShowSignUp
type NameInputBoxChanges cy@example.com
type PasswordInputBoxChanges cy-password-1
press CreateNewAccount
wait 3
prefs playerId"
expect_rc 0
ID="$OUT"
rm -rf "$PROFILE/session"
play "wait 1
tips
active LoginCanvas/SignIn
prefs playerId
type InputBoxChanged cy@example.com
type PasswordInputBoxChanges cy-password-1
press EnterGame
wait 3
active BuildingRoot
prefs playerId"
expect_rc 0
expect_out "Your session has ended. Please sign in again.
true
(absent)
true
$ID"
echo "a lost session signs in again: ok"
