# One server, two games: A's village shows A's balance on arrival without floating it as a
# gain; B raids A while A's game runs, and A's coin counter follows at once, the float
# showing the loss, with nothing done in A's game.
source "$(dirname "$0")/lib.bash"
SERVED="$2"
start_server

COINS=GameRoot/Canvas/MainCity/TopBar/TxtCoinNumBox/TxtCoinNum
FLOAT=GameRoot/Canvas/CounterFloats/TxtCoinNumBoxFloat
server_guest "$WORK/A"
A_ID="$GUEST_ID" A_NAME="$GUEST_NAME"
pipe_game a --backend "$URL"
ARRIVED="$(pipe_ask "wait 3
active BuildingRoot
text $COINS
text $FLOAT" 3)"
[ "$(sed -n 1p <<<"$ARRIVED")" = "true" ] || fail "A's game did not reach the village: $(tail -5 "$WORK/a.err")"
BEFORE="$(sed -n 2p <<<"$ARRIVED")"
[ "$BEFORE" = 2000 ] || fail "A's village shows $BEFORE coins on arrival"
[ -z "$(sed -n 3p <<<"$ARRIVED")" ] || fail "A's arrival floated its balance: $(sed -n 3p <<<"$ARRIVED")"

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

pipe_say "wait 1" "text $COINS" "text $FLOAT" quit
pipe_close
[ "$RC" -eq 0 ] || fail "A's game failed: $(tail -5 "$WORK/a.err")"
[ "$(sed -n 4p <<<"$OUT")" = "$RAIDED" ] || fail "A's coin counter shows $(sed -n 4p <<<"$OUT") after the raid, expected $RAIDED"
[ "$(sed -n 5p <<<"$OUT")" = "-$((BEFORE - RAIDED))" ] || fail "A's coin float shows '$(sed -n 5p <<<"$OUT")', expected -$((BEFORE - RAIDED))"
echo "a raided player's counters follow the raid at once: ok"
