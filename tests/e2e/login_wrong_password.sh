# A wrong password shows the sign-in failure as a tip and stays on the login screen.
source "$(dirname "$0")/lib.bash"

play "press ShowSignUp
type NameInputBoxChanges ann@example.com
type PasswordInputBoxChanges right-password-1
press CreateNewAccount
wait 3
active BuildingRoot"
expect_rc 0
expect_out "true"

# Signed out: the account exists in the backend, nothing is saved on the device.
sign_out
play "type InputBoxChanged ann@example.com
type PasswordInputBoxChanges wrong-password-1
press EnterGame
wait 1
tips
active LoginCanvas/SignIn
prefs playerId"
expect_rc 0
expect_out "Invalid Email Or Password.
true
(absent)"
echo "wrong password: ok"
