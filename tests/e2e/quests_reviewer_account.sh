# The operator makes an account a reviewer; that reviewer answers meals under its own name and
# rules, while a player account, a wrong password or a bad reference are refused.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/live.bash"

tool review pending
expect_tool_rc 1
grep -qF "no database at" <<<"$TOOL_ERR" || tool_fail "a missing database is not named"

play "press ShowSignUp
type NameInputBoxChanges rita@example.com
type PasswordInputBoxChanges rita-password-1
press CreateNewAccount
wait 3
press OpenTaskWnd
type NoteInput porridge with berries
press SendNote
frames 1
prefs playerId"
expect_rc 0
ID="$(tail -n 1 <<<"$OUT")"

export MV_REVIEWER_PASSWORD=rita-password-1
tool review --as rita@example.com pending
expect_tool_rc 1
grep -qF "rita@example.com is not a reviewer" <<<"$TOOL_ERR" || tool_fail "a player reviews"

tool role nobody@example.com reviewer
expect_tool_rc 1
grep -qF "no account has the e-mail nobody@example.com" <<<"$TOOL_ERR" || tool_fail "an unknown account"
tool role Rita@Example.com reviewer
expect_tool_rc 0
[ "$TOOL_OUT" = "rita@example.com is now a reviewer" ] || tool_fail "the role command"

tool review --as rita@example.com pending
expect_tool_rc 0
grep -qF "$ID/breakfast/0" <<<"$TOOL_OUT" || tool_fail "the reviewer does not see the note"
tool review --as rita@example.com reply "$ID/breakfast/9" "Nice"
expect_tool_rc 1
grep -qF "no submission $ID/breakfast/9" <<<"$TOOL_ERR" || tool_fail "a missing submission"
tool review --as rita@example.com reply "$ID/brunch/0" "Nice"
expect_tool_rc 1
grep -qF "is not a submission" <<<"$TOOL_ERR" || tool_fail "a bad reference"
tool review --as rita@example.com reply "$ID/breakfast/0" "Berries are a great start" --gift coin:2 --gift energy:1
expect_tool_rc 0
tool get "PlayerQuestData/$ID/breakfast/unseenReplies"
grep -qF '"text":"Berries are a great start","gift":[{"type":"coin","amount":2},{"type":"energy","amount":1}]' <<<"$TOOL_OUT" ||
  tool_fail "the reply and its gifts are not stored"

MV_REVIEWER_PASSWORD=wrong tool review --as rita@example.com pending
expect_tool_rc 1
grep -qF "cannot sign in as rita@example.com" <<<"$TOOL_ERR" || tool_fail "a wrong password"
unset MV_REVIEWER_PASSWORD
tool review --as rita@example.com pending
expect_tool_rc 1
grep -qF "set MV_REVIEWER_PASSWORD" <<<"$TOOL_ERR" || tool_fail "no password given"
echo "quests reviewer account: ok"
