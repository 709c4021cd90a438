# A guest account reaches the village; its new record is the starting village.
source "$(dirname "$0")/lib.bash"

FLOATS=GameRoot/Canvas/CounterFloats
play "press GuestLogin
wait 3
active BuildingRoot
prefs playerId
prefs guest_password
text $FLOATS/TxtCoinNumBoxFloat
text $FLOATS/TxtEnergyNumBoxFloat
text $FLOATS/TxtShieldNumBoxFloat"
expect_rc 0
[ "$(sed -n 1p <<<"$OUT")" = "true" ] || fail "the village scene was not loaded"
ID="$(sed -n 2p <<<"$OUT")"
[ -n "$ID" ] && [ "$ID" != "(absent)" ] || fail "no player id was saved under playerId"
[ "$(sed -n 3p <<<"$OUT")" = "(protected)" ] || fail "the guest password is not in the protected store"
# The starting balance is no change: nothing floats over the counters.
[ -z "$(sed -n 4,6p <<<"$OUT" | tr -d '\n')" ] || fail "the counters floated on arrival: $(sed -n 4,6p <<<"$OUT" | tr '\n' ' ')"

play "db PlayerData/$ID"
expect_rc 0
RECORD="$OUT"
[ "$(grep -o '"level":[0-9]*' <<<"$RECORD" | sort | uniq -c | tr -s ' ')" = " 6 \"level\":1" ] ||
  fail "expected six buildings at level 1"
grep -qF '"coin":2000,' <<<"$RECORD" || fail "expected 2000 coins"
grep -qF '"charge":1,' <<<"$RECORD" || fail "expected 1 charge"
grep -qE '"playerName":"guest[A-Z0-9]{10}@' <<<"$RECORD" || fail "the guest e-mail has not the generated shape"
echo "guest reaches the village: ok"
