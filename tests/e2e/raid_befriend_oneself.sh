# A guest types their own name, then an e-mail nobody has, into the friend list: each is
# refused with a tip that says why, the typed text stays for mending, and the record keeps
# no friend that is the player.
source "$(dirname "$0")/lib.bash"

new_guest
ID="$OUT"
play "db PlayerData/$ID"
NAME="$(player_name "$OUT")"
[ -n "$NAME" ] || fail "the guest's record has no player name"

FIELD=GameRoot/Canvas/FriendListWnd/Board/InputFriendEmail
play "wait 2
press OpenLstWnd
type InputFriendEmail $NAME
press AddFriend
wait 0.5
tips
type InputFriendEmail nobody@example.com
press AddFriend
wait 0.5
tips
text $FIELD
db PlayerData/$ID"
expect_rc 0
grep -qF "you cannot add yourself as a friend" <<<"$(sed -n 1p <<<"$OUT")" || fail "no tip for adding oneself"
grep -qF "No player has that e-mail" <<<"$(sed -n 2p <<<"$OUT")" || fail "no tip for an unknown e-mail"
[ "$(sed -n 3p <<<"$OUT")" = "nobody@example.com" ] || fail "the unknown e-mail was cleared from the field"
grep -qF "\"playerId\":\"$ID\"" <<<"$(grep -o '"friends":\[[^]]*\]' <<<"$(sed -n 4p <<<"$OUT")")" &&
  fail "the guest is on their own friends list"
echo "a player cannot befriend themselves, and an unknown e-mail says so: ok"
