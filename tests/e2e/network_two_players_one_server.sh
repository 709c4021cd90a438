# One server, two games on two profiles: B befriends A and raids A's village while A's game
# runs; A's profile window shows the raided coins within a second of game time.
source "$(dirname "$0")/lib.bash"
SERVED="$2"
start_server

COINS=GameRoot/Canvas/PlayerInfoWnd/Board/TxtCoinNum
server_guest "$WORK/A"
A_ID="$GUEST_ID" A_NAME="$GUEST_NAME"

# A's game keeps running, reading its commands from a pipe as the test sends them.
pipe_game a --backend "$URL"
STARTED="$(pipe_ask "wait 3
active BuildingRoot
press OpenPlayerInfoWnd
frames 2
text $COINS
press ClosePlayerInfoWnd" 2)"
BEFORE="$(sed -n 2p <<<"$STARTED")"
[ "$(sed -n 1p <<<"$STARTED")" = "true" ] || fail "A's game did not reach the village: $(tail -5 "$WORK/a.err")"

PROFILE="$WORK/B"
play "press GuestLogin
wait 3
befriend $A_NAME
wait 2
raid $A_ID 0
wait 2
db PlayerData/$A_ID" --backend "$URL"
expect_rc 0
RAIDED="$(field coin "$OUT")"
[ -n "$RAIDED" ] && [ "$RAIDED" -lt "$BEFORE" ] || fail "the raid did not reach the server (A had $BEFORE coins): $OUT"

pipe_say "wait 1" "press OpenPlayerInfoWnd" "frames 2" "text $COINS" quit
pipe_close
[ "$RC" -eq 0 ] || fail "A's game failed"
AFTER="$(sed -n 3p <<<"$OUT")"
[ "$AFTER" = "$RAIDED" ] || fail "A's game shows $AFTER coins, expected $RAIDED (before: $BEFORE); A said: $(tail -n 8 "$WORK/a.err")"
echo "two players, one server: ok"
