# One server, two games: B adds A by e-mail from the friend list while both games run. B's
# attack window lists A at once, without a restart, and its row visits A's village; A's
# running game shows the message that B added them in the inbox, with its unread count.
source "$(dirname "$0")/lib.bash"
SERVED="$2"
start_server

server_guest "$WORK/A"
A_NAME="$GUEST_NAME"
pipe_game a --backend "$URL"
BADGE=GameRoot/Canvas/MainCity/BtnProfile/UnreadBadge
[ "$(pipe_ask "wait 3
active BuildingRoot
active $BADGE" 2)" = "true
false" ] || fail "A's game did not reach the village with nothing unread: $(tail -5 "$WORK/a.err")"

server_guest "$WORK/B"
B_NAME="$GUEST_NAME"
play "wait 2
press OpenAttackerWnd
buttons
press CloseAttackerWnd
press OpenLstWnd
type InputFriendEmail $A_NAME
press AddFriend
wait 2
tips
press CloseWnd
press OpenAttackerWnd
buttons
press BtnAttack 1
wait 3
text GameRoot/Canvas/FriendCity/FriendBar/TxtFriendName" --backend "$URL"
expect_rc 0
ATTACKS_BEFORE="$(sed -n 1p <<<"$OUT" | grep -oE 'BtnAttack(\*[0-9]+)?' || true)"
grep -qF "Friend added" <<<"$(sed -n 2p <<<"$OUT")" || fail "B was not told that A was added: $OUT"
ATTACKS_AFTER="$(sed -n 3p <<<"$OUT" | grep -oE 'BtnAttack(\*[0-9]+)?' || true)"
[ "$ATTACKS_BEFORE" = "BtnAttack" ] && [ "$ATTACKS_AFTER" = "BtnAttack*2" ] ||
  fail "B's attack window did not gain A's row at once ($ATTACKS_BEFORE, then $ATTACKS_AFTER)"
[ "$(sed -n 4p <<<"$OUT")" = "$A_NAME" ] || fail "B's new row did not visit A's village: $(sed -n 4p <<<"$OUT")"

pipe_say "wait 1" "active $BADGE" "text $BADGE/Count" "press OpenPlayerInfoWnd" "press OpenInboxWnd" "frames 3" \
  "text GameRoot/Canvas/InboxWnd/Board/ListCtt/InboxLstPfb (Clone)/TxtMessage" quit
pipe_close
[ "$RC" -eq 0 ] || fail "A's game failed: $(tail -5 "$WORK/a.err")"
OUT="$(sed -n '3,$p' <<<"$OUT")"
[ "$(sed -n 1,2p <<<"$OUT")" = "true
1" ] || fail "A's game does not show one unread message: $OUT"
[ "$(sed -n 3p <<<"$OUT")" = "$B_NAME added you as a friend" ] || fail "A's inbox shows: $(sed -n 3p <<<"$OUT")"
echo "a friend added during play can be raided at once, and the added player is told: ok"
