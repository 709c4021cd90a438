# A typed sign-up enters the game at once; after signing out, the same account signs in by hand.
source "$(dirname "$0")/lib.bash"

play "press ShowSignUp
type NameInputBoxChanges bea@example.com
type PasswordInputBoxChanges bea-password-1
press CreateNewAccount
frames 20
tips
wait 3
active BuildingRoot
prefs playerId
text LoginCanvas/SignUp/SignUpPassword"
expect_driver_failed "line 10: no node at LoginCanvas/SignUp/SignUpPassword"  # the login scene is gone
[ "$(sed -n 1p <<<"$OUT")" = "Your account is ready. Welcome to Meal Village!" ] || fail "the new account was not told it is ready"
[ "$(sed -n 2p <<<"$OUT")" = "true" ] || fail "the sign-up did not reach the village"
ID="$(sed -n 3p <<<"$OUT")"
expect_err_has "sign in state CreatedEmailSuccessfully"
expect_err_has "sign in state Success"

sign_out
play "type InputBoxChanged bea@example.com
type PasswordInputBoxChanges bea-password-1
text LoginCanvas/SignIn/InputPassword
press EnterGame
wait 3
active BuildingRoot
prefs playerId"
expect_rc 0
expect_out "**************
true
$ID"
echo "sign-up then sign-in: ok"
