# One server, two games: A's village shows A's balance on arrival without floating it as a
# gain; B raids A while A's game runs, and A's coin counter follows at once, the float
# showing the loss, with nothing done in A's game.
source "$(dirname "$0")/lib.bash"
SERVED="$2"

trap '[ -n "${SERVER:-}" ] && kill $SERVER 2>/dev/null; [ -n "${RUNNING:-}" ] && kill $RUNNING 2>/dev/null; rm -rf "$WORK"' EXIT
start_server

COINS=GameRoot/Canvas/MainCity/TopBar/TxtCoinNumBox/TxtCoinNum
FLOAT=GameRoot/Canvas/CounterFloats/TxtCoinNumBoxFloat
server_guest "$WORK/A"
A_ID="$GUEST_ID" A_NAME="$GUEST_NAME"
keep_running "$WORK/A"
printf 'wait 3\nactive BuildingRoot\ntext %s\ntext %s\n' "$COINS" "$FLOAT" >&3
lines_from "$WORK/A.out" 3
[ "$(sed -n 1p "$WORK/A.out")" = "true" ] || fail "A's game did not reach the village: $(tail -5 "$WORK/A.err")"
BEFORE="$(sed -n 2p "$WORK/A.out")"
[ "$BEFORE" = 2000 ] || fail "A's village shows $BEFORE coins on arrival"
[ -z "$(sed -n 3p "$WORK/A.out")" ] || fail "A's arrival floated its balance: $(sed -n 3p "$WORK/A.out")"

PROFILE="$WORK/B"
play "press GuestLogin
wait 3
befriend $A_NAME
wait 2
raid $A_ID 150
wait 2" --backend "$URL"
expect_rc 0

printf 'wait 1\ntext %s\ntext %s\nquit\n' "$COINS" "$FLOAT" >&3
finish_running "$WORK/A"
[ "$(sed -n 4p "$WORK/A.out")" = 1850 ] || fail "A's coin counter shows $(sed -n 4p "$WORK/A.out") after the raid, expected 1850"
[ "$(sed -n 5p "$WORK/A.out")" = "-150" ] || fail "A's coin float shows '$(sed -n 5p "$WORK/A.out")', expected -150"
echo "a raided player's counters follow the raid at once: ok"
