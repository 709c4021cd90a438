# A guest sends a note for lunch and a photo for dinner; the reviewer lists both with
# mealvillaged and answers the note while the game runs; the game shows the reply, the badge
# and the reward button, and taking the reward pays the lunch gifts of the quest constants once.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/live.bash"
PHOTO="$(cd "$(dirname "$0")/../.." && pwd)/assets/Quests/lunch.png"
PAGE=GameRoot/Canvas/TaskWnd/Board/Pages
BADGE=GameRoot/Canvas/MainCity/BtnMailbox/Badge
COINS=GameRoot/Canvas/MainCity/TopBar/TxtCoinNumBox/TxtCoinNum
CONFIRMATION=GameRoot/Canvas/TaskWnd/SentConfirmation/Text

start_game --camera-image "$PHOTO"
say "press GuestLogin" "wait 3"
ID="$(ask "prefs playerId")"
[ -n "$ID" ] && [ "$ID" != "(absent)" ] || fail "the guest has no player id"

say "press OpenTaskWnd" "press SetQuestIndex 1" "type NoteInput lentil salad with greens" "press SendNote" "frames 1"
[ "$(ask "text $CONFIRMATION" 2)" = "Your submission will be evaluated in 24 hours.
(1 pending submission)" ] || fail "the lunch note's confirmation"
say "press CloseSentPanels" "press SetQuestIndex 2" "press StartCamera" "frames 5" "press SendPhoto" "wait 1"
[ "$(ask "text $CONFIRMATION" 2 | tail -n 1)" = "(1 pending submission)" ] || fail "the dinner photo's confirmation"
[ "$(ask "drawn $BADGE")" = "false" ] || fail "the badge shows before any reply"

# The reviewer's side, on the running game's database.
tool review pending
expect_tool_rc 0
[ "$(wc -l <<<"$TOOL_OUT")" -eq 2 ] || tool_fail "expected the two pending submissions"
IFS=$'\t' read -r REF _ PLAYER MEAL KIND CONTENT <<<"$(sed -n 1p <<<"$TOOL_OUT")"
[ "$REF $PLAYER $MEAL $KIND" = "$ID/lunch/0 $ID lunch note" ] || tool_fail "the lunch note is not listed first"
[ "$CONTENT" = '"lentil salad with greens"' ] || tool_fail "the note's text"
IFS=$'\t' read -r REF _ PLAYER MEAL KIND CONTENT <<<"$(sed -n 2p <<<"$TOOL_OUT")"
[ "$MEAL $KIND" = "dinner photo" ] || tool_fail "the dinner photo is not listed"
[ "$(head -c 4 "$CONTENT" | tail -c 3)" = "PNG" ] || tool_fail "the photo's file is not the snapshot: $CONTENT"
tool review show "$REF"
expect_tool_rc 0
grep -qF "photo       $CONTENT" <<<"$TOOL_OUT" || tool_fail "show gives the photo's file"
grep -qF "a reply     gives 150 coins and 2 energy" <<<"$TOOL_OUT" || tool_fail "show gives what a reply is worth"

GIFTS="$("$TOOL" --db "$PROFILE/backend.sqlite" get QuestConstants/default_id/lunch/gift)"
COIN_GIFT="$(grep -o '"type":"coin","amount":[0-9]*' <<<"$GIFTS" | grep -o '[0-9]*$')"
BEFORE="$(ask "text $COINS")"
tool review reply "$ID/lunch/0" "Lovely lentils, keep it up!"
expect_tool_rc 0
tool review reply "$ID/lunch/0" "again"
expect_tool_rc 1
grep -qF "answered already" <<<"$TOOL_ERR" || tool_fail "a second answer is refused"

# Within a second the running game has the reply.
sleep 1
say "press CloseSentPanels" "press SetQuestIndex 1" "frames 2"
[ "$(ask "text $PAGE/LunchPage/Reply/Card/Tip")" = "Lovely lentils, keep it up!" ] || fail "the reply is not shown"
[ "$(ask "drawn $BADGE")" = "true" ] || fail "the badge is not drawn"
[ "$(ask "active $PAGE/LunchPage/Reply/Card/BtnTakeReward")" = "true" ] || fail "no reward button"
say "press TakeQuestReward" "frames 2"
[ "$(ask "text $COINS")" = "$((BEFORE + COIN_GIFT))" ] || fail "the lunch gifts were not paid once ($BEFORE + $COIN_GIFT)"
[ "$(ask "active $PAGE/LunchPage/Reply/Card/BtnTakeReward")" = "false" ] || fail "the reward button stays"
[ "$(ask "drawn $BADGE")" = "false" ] || fail "the badge stays"
STORED="$(ask "db PlayerQuestData/$ID/lunch")"
grep -q unseenReplies <<<"$STORED" && fail "the taken reply is still stored"
grep -qF "\"coin\":$((BEFORE + COIN_GIFT))" <<<"$(ask "db PlayerData/$ID")" || fail "the coins are not saved"
stop_game
expect_rc 0

tool review pending
[ "$(wc -l <<<"$TOOL_OUT")" -eq 1 ] && grep -qF "$ID/dinner/1" <<<"$TOOL_OUT" || tool_fail "only the dinner photo waits now"
echo "quests reviewed while playing: ok"
