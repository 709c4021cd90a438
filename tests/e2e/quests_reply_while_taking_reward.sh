# A note and a photo for dinner; the reviewer answers the note with gifts of their own, and the
# mailbox opens dinner with its tab marked; the reviewer answers the photo just as the player
# takes the first reward. Both replies are kept and each is paid once, exactly as given.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/live.bash"
PHOTO="$(cd "$(dirname "$0")/../.." && pwd)/assets/Quests/lunch.png"
WND=GameRoot/Canvas/TaskWnd
COINS=GameRoot/Canvas/MainCity/TopBar/TxtCoinNumBox/TxtCoinNum

start_game --camera-image "$PHOTO"
say "press GuestLogin" "wait 3"
ID="$(ask "prefs playerId")"
[ -n "$ID" ] && [ "$ID" != "(absent)" ] || fail "the guest has no player id"

say "press OpenTaskWnd" "press SetQuestIndex 2" "type NoteInput grilled fish and greens" "press SendNote" "frames 1" \
  "press CloseSentPanels" "frames 1"
[ "$(ask "text $WND/Board/Pages/DinnerPage/Reply/Waiting/Text" 2)" = "Waiting for a reviewer:
“grilled fish and greens”" ] || fail "the dinner page does not show the note waiting"
say "press StartCamera" "frames 5" "press SendPhoto" "wait 1" "press CloseSentPanels" "press BtnCloseWnd" "frames 1"

tool review reply "$ID/dinner/0" "first" --gift coin:40 --gift energy:0
expect_tool_rc 0
grep -qF "the player gets 40 coins" <<<"$TOOL_OUT" || tool_fail "the reply does not say what it gives"
sleep 1
# The mailbox (the second button bound to OpenTaskWnd) opens the meal with the reply.
say "frames 2" "press OpenTaskWnd" "press SetQuestIndex 0" "press BtnCloseWnd" "press OpenTaskWnd 1" "frames 2"
[ "$(ask "active $WND/Board/Pages/DinnerPage")" = "true" ] || fail "the mailbox did not open dinner"
[ "$(ask "active $WND/Board/TabDinner/ReplyMark")" = "true" ] || fail "the dinner tab is not marked"
BEFORE="$(ask "text $COINS")"

# The second answer, and the take before the game has seen it: the game's save meets a record
# changed since it was read.
tool review reply "$ID/dinner/2" "second"
say "press TakeQuestReward" "frames 2"
expect_tool_rc 0
sleep 1
say "frames 5"
STORED="$(ask "db PlayerQuestData/$ID/dinner")"
grep -qF '"text":"second"' <<<"$STORED" || fail "the second reply is lost: $STORED"
grep -qF '"text":"first"' <<<"$STORED" || fail "the first reply is not in the history: $STORED"
AFTER="$(ask "text $COINS")"
SUMMARY="$(ask "text $WND/RewardTaken/Card/Summary")"
if grep -qF '"text":"second"' <<<"$(ask "db PlayerQuestData/$ID/dinner/unseenReplies")"; then
  # The take came first: it paid the first reply's 40 coins; the second waits.
  [ "$AFTER" = "$((BEFORE + 40))" ] || fail "the first reply paid $((AFTER - BEFORE)) coins, not 40"
  [ "$SUMMARY" = "You got 40 coins." ] || fail "the reward panel says: $SUMMARY"
  say "frames 2"
  [ "$(ask "active $WND/Board/Pages/DinnerPage/Reply/Card/BtnTakeReward")" = "true" ] || fail "the second reply has no reward button"
else
  # Both replies had arrived: both are paid at once, the second with the meal's 150 coins.
  [ "$AFTER" = "$((BEFORE + 190))" ] || fail "both replies paid $((AFTER - BEFORE)) coins, not 190"
fi
stop_game
expect_rc 0
tool review pending
grep -qF "$ID/dinner" <<<"$TOOL_OUT" && tool_fail "a dinner submission still waits"
echo "quests reply while taking reward: ok"
