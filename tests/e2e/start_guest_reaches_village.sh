# A guest account reaches the village; its new record is the starting village, named like a
# person ("Guest 4821") while the account keeps its generated e-mail.
source "$(dirname "$0")/lib.bash"

FLOATS=GameRoot/Canvas/CounterFloats
play "press GuestLogin
frames 20
tips
wait 3
active BuildingRoot
prefs playerId
prefs guest_password
prefs guest_email
text $FLOATS/TxtCoinNumBoxFloat
text $FLOATS/TxtEnergyNumBoxFloat
text $FLOATS/TxtShieldNumBoxFloat"
expect_rc 0
[ "$(sed -n 1p <<<"$OUT")" = "Welcome! You are playing as a guest." ] || fail "the guest was not welcomed as one"
[ "$(sed -n 2p <<<"$OUT")" = "true" ] || fail "the village scene was not loaded"
ID="$(sed -n 3p <<<"$OUT")"
[ -n "$ID" ] && [ "$ID" != "(absent)" ] || fail "no player id was saved under playerId"
[ "$(sed -n 4p <<<"$OUT")" = "(protected)" ] || fail "the guest password is not in the protected store"
grep -qE '^guest[A-Z0-9]{10}@' <<<"$(sed -n 5p <<<"$OUT")" || fail "the guest e-mail has not the generated shape"
# The starting balance is no change: nothing floats over the counters.
[ -z "$(sed -n 6,8p <<<"$OUT" | tr -d '\n')" ] || fail "the counters floated on arrival: $(sed -n 6,8p <<<"$OUT" | tr '\n' ' ')"

play "db PlayerData/$ID"
expect_rc 0
RECORD="$OUT"
[ "$(grep -o '"level":[0-9]*' <<<"$RECORD" | sort | uniq -c | tr -s ' ')" = " 6 \"level\":1" ] ||
  fail "expected six buildings at level 1"
grep -qF '"coin":2000,' <<<"$RECORD" || fail "expected 2000 coins"
grep -qF '"charge":1,' <<<"$RECORD" || fail "expected 1 charge"
grep -qE '"playerName":"Guest [0-9]{4}"' <<<"$RECORD" || fail "the guest is not named like a person"
echo "guest reaches the village: ok"
