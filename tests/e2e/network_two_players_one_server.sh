# One server, two games on two profiles: B befriends A and raids A's village while A's game
# runs; A's profile window shows the raided coins within a second of game time.
source "$(dirname "$0")/lib.bash"
SERVED="$2"

trap '[ -n "${SERVER:-}" ] && kill $SERVER 2>/dev/null; [ -n "${GAME_A:-}" ] && kill $GAME_A 2>/dev/null; rm -rf "$WORK"' EXIT
start_server

COINS=GameRoot/Canvas/PlayerInfoWnd/Board/TxtCoinNum
PROFILE="$WORK/A"
new_guest --backend "$URL"
A_ID="$OUT"
play "db PlayerData/$A_ID" --backend "$URL"
A_NAME="$(player_name "$OUT")"
[ -n "$A_NAME" ] || fail "A's record has no player name"

# A's game keeps running, reading its commands from a pipe as the test sends them.
mkfifo "$WORK/a.in"
"$GAME" --headless --profile "$WORK/A" --backend "$URL" --drive - <"$WORK/a.in" >"$WORK/a.out" 2>"$WORK/a.err" &
GAME_A=$!
exec 3>"$WORK/a.in"
printf 'wait 3\nactive BuildingRoot\npress OpenPlayerInfoWnd\nframes 2\ntext %s\npress ClosePlayerInfoWnd\n' "$COINS" >&3
for _ in $(seq 100); do [ "$(wc -l <"$WORK/a.out")" -ge 2 ] && break; sleep 0.1; done
BEFORE="$(sed -n 2p "$WORK/a.out")"
[ "$(sed -n 1p "$WORK/a.out")" = "true" ] || fail "A's game did not reach the village: $(tail -5 "$WORK/a.err")"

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

printf 'wait 1\npress OpenPlayerInfoWnd\nframes 2\ntext %s\nquit\n' "$COINS" >&3
exec 3>&-
wait $GAME_A || fail "A's game failed: $(tail -5 "$WORK/a.err")"
GAME_A=
AFTER="$(sed -n 3p "$WORK/a.out")"
[ "$AFTER" = "$RAIDED" ] || fail "A's game shows $AFTER coins, expected $RAIDED (before: $BEFORE); A said: $(tail -n 8 "$WORK/a.err")"
echo "two players, one server: ok"
