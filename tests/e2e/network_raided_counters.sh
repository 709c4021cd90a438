# One server, two games: A's village shows A's balance on arrival without floating it as a
# gain; B raids A while A's game runs, and A's coin counter follows at once, the float
# showing the loss, with nothing done in A's game.
source "$(dirname "$0")/lib.bash"
SERVED="$2"

trap '[ -n "${SERVER:-}" ] && kill $SERVER 2>/dev/null; [ -n "${GAME_A:-}" ] && kill $GAME_A 2>/dev/null; rm -rf "$WORK"' EXIT
start_server

COINS=GameRoot/Canvas/MainCity/TopBar/TxtCoinNumBox/TxtCoinNum
FLOAT=GameRoot/Canvas/CounterFloats/TxtCoinNumBoxFloat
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
printf 'wait 3\nactive BuildingRoot\ntext %s\ntext %s\n' "$COINS" "$FLOAT" >&3
for _ in $(seq 100); do [ "$(wc -l <"$WORK/a.out")" -ge 3 ] && break; sleep 0.1; done
[ "$(sed -n 1p "$WORK/a.out")" = "true" ] || fail "A's game did not reach the village: $(tail -5 "$WORK/a.err")"
BEFORE="$(sed -n 2p "$WORK/a.out")"
[ "$BEFORE" = 2000 ] || fail "A's village shows $BEFORE coins on arrival"
[ -z "$(sed -n 3p "$WORK/a.out")" ] || fail "A's arrival floated its balance: $(sed -n 3p "$WORK/a.out")"

PROFILE="$WORK/B"
play "press GuestLogin
wait 3
befriend $A_NAME
wait 2
raid $A_ID 150
wait 2" --backend "$URL"
expect_rc 0

printf 'wait 1\ntext %s\ntext %s\nquit\n' "$COINS" "$FLOAT" >&3
exec 3>&-
wait $GAME_A || fail "A's game failed: $(tail -5 "$WORK/a.err")"
GAME_A=
[ "$(sed -n 4p "$WORK/a.out")" = 1850 ] || fail "A's coin counter shows $(sed -n 4p "$WORK/a.out") after the raid, expected 1850"
[ "$(sed -n 5p "$WORK/a.out")" = "-150" ] || fail "A's coin float shows '$(sed -n 5p "$WORK/a.out")', expected -150"
echo "a raided player's counters follow the raid at once: ok"
