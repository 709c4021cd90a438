# One server, two games on two profiles: B befriends A and raids A's village while A's game
# runs; A's profile window shows the raided coins within a second of game time.
source "$(dirname "$0")/lib.bash"
SERVED="$2"

trap '[ -n "${SERVER:-}" ] && kill $SERVER 2>/dev/null; [ -n "${RUNNING:-}" ] && kill $RUNNING 2>/dev/null; rm -rf "$WORK"' EXIT
start_server

COINS=GameRoot/Canvas/PlayerInfoWnd/Board/TxtCoinNum
server_guest "$WORK/A"
A_ID="$GUEST_ID" A_NAME="$GUEST_NAME"

# A's game keeps running, reading its commands as the test sends them.
keep_running "$WORK/A"
printf 'wait 3\nactive BuildingRoot\npress OpenPlayerInfoWnd\nframes 2\ntext %s\npress ClosePlayerInfoWnd\n' "$COINS" >&3
lines_from "$WORK/A.out" 2
BEFORE="$(sed -n 2p "$WORK/A.out")"
[ "$(sed -n 1p "$WORK/A.out")" = "true" ] || fail "A's game did not reach the village: $(tail -5 "$WORK/A.err")"

PROFILE="$WORK/B"
play "press GuestLogin
wait 3
befriend $A_NAME
wait 2
raid $A_ID 100
wait 2
db PlayerData/$A_ID" --backend "$URL"
expect_rc 0
grep -qF "\"coin\":$((BEFORE - 100))" <<<"$OUT" || fail "the raid did not reach the server (A had $BEFORE coins)"

printf 'wait 1\npress OpenPlayerInfoWnd\nframes 2\ntext %s\nquit\n' "$COINS" >&3
finish_running "$WORK/A"
AFTER="$(sed -n 3p "$WORK/A.out")"
[ "$AFTER" = "$((BEFORE - 100))" ] || fail "A's game shows $AFTER coins, expected $((BEFORE - 100)) (before: $BEFORE); A said: $(tail -n 8 "$WORK/A.err")"
echo "two players, one server: ok"
