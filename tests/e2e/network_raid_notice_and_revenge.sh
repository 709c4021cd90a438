# One server, two games: B befriends A and raids A's village through the attack window while
# A's game runs. A's running game shows the raid's message in the inbox with its unread
# count (after the message that B added A), reads it, and lists B on the attack window's
# revenge page; A's stored revenge list holds B, and a push message told A's device.
source "$(dirname "$0")/lib.bash"
SERVED="$2"
start_server

server_guest "$WORK/A"
A_ID="$GUEST_ID" A_NAME="$GUEST_NAME"

# A's game keeps running, reading its commands from a pipe as the test sends them.
pipe_game a --backend "$URL"
BADGE=GameRoot/Canvas/MainCity/BtnProfile/UnreadBadge
[ "$(pipe_ask "wait 3
active BuildingRoot
active $BADGE" 2)" = "true
false" ] || fail "A's game did not reach the village with nothing unread: $(tail -5 "$WORK/a.err")"

# B's real raid: the attack window's row of A (after the house account), then a building.
PROFILE="$WORK/B"
play "press GuestLogin
wait 3
prefs playerId
befriend $A_NAME
wait 2
press OpenAttackerWnd
press BtnAttack 1
wait 3
text GameRoot/Canvas/FriendCity/FriendBar/TxtFriendName
press BtnAttack 0
wait 4
active GameRoot/Canvas/MainCity" --backend "$URL"
expect_rc 0
B_ID="$(sed -n 1p <<<"$OUT")"
[ "$(sed -n 2,3p <<<"$OUT")" = "$A_NAME
true" ] || fail "B did not raid A's village and come home"
play "db PlayerData/$B_ID" --backend "$URL"
B_NAME="$(player_name "$OUT")"

REVENGE="GameRoot/Canvas/BeAttackFriendWnd/Board/RevengePage/ListCtt/RevengeLstPfb (Clone)"
INBOX_ROW="GameRoot/Canvas/InboxWnd/Board/ListCtt/InboxLstPfb (Clone)"
pipe_say "wait 1" "active $BADGE" "text $BADGE/Count" "press OpenPlayerInfoWnd" "press OpenInboxWnd" "frames 3" \
  "text $INBOX_ROW/TxtMessage" "active $INBOX_ROW/New" \
  "press CloseInboxWnd" "press ClosePlayerInfoWnd" "wait 1" "active $BADGE" \
  "press OpenAttackerWnd" "press ShowRevengeTab" "frames 3" "text $REVENGE/TxtName" "text $REVENGE/TxtWhen" quit
pipe_close
[ "$RC" -eq 0 ] || fail "A's game failed"
OUT="$(sed -n '3,$p' <<<"$OUT")"
MESSAGE="$(sed -n 3p <<<"$OUT")"
# Two: B's befriending of A, then the raid.
[ "$(sed -n 1,2p <<<"$OUT")" = "true
2" ] || fail "A's game does not show two unread messages: $OUT"
grep -qxE "$B_NAME raided your village and took [0-9]+ coins?" <<<"$MESSAGE" || fail "A's inbox shows: $MESSAGE"
[ "$(sed -n 4,5p <<<"$OUT")" = "true
false" ] || fail "the message was not marked new, or stayed unread once shown: $OUT"
[ "$(sed -n 6,7p <<<"$OUT")" = "$B_NAME
raided you just now" ] || fail "A's revenge page does not list B: $OUT"
grep -qF "body: $MESSAGE" "$WORK/a.err" || fail "no push message reached A's device"

PROFILE="$WORK/A"
play "db PlayerData/$A_ID" --backend "$URL"
grep -qF "\"revenge\":[{\"attackTime\":" <<<"$OUT" || fail "A's stored revenge list is missing: $OUT"
grep -qF "\"playerId\":\"$B_ID\"" <<<"$(grep -o '"revenge":\[[^]]*\]' <<<"$OUT")" || fail "A's revenge list does not hold B: $OUT"
grep -qF '"unreadCount":0' <<<"$OUT" || fail "A's unread count did not go back to 0: $OUT"
echo "a raid's notice and revenge over the network: ok"
