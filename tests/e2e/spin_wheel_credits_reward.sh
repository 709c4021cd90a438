# A guest opens the wheel from the village and spins it: one energy is spent (the new
# player's 30 are first brought down to the cap of 10) and the drawn sector's reward is
# stored with the player's record.
source "$(dirname "$0")/lib.bash"

play "press GuestLogin
wait 3
prefs playerId
press OpenDrowWnd
active GameRoot/Canvas/DrawWnd/Content/Wheel
press Spin
wait 6
active GameRoot/Canvas/DrawWnd/Content/GiftShow" --seed 2
expect_rc 0
ID="$(sed -n 1p <<<"$OUT")"
[ "$(sed -n 2p <<<"$OUT")" = "true" ] || fail "the wheel is not shown after OpenDrowWnd"
[ "$(sed -n 3p <<<"$OUT")" = "false" ] || fail "the reveal still shows well after the spin"
[ "$(grep -c "DrawWnd.FinishDraw: sector" <<<"$ERR")" = 1 ] || fail "expected exactly one finished spin"
WON="$(grep -oE "sector [0-9]+ gives reward kind [0-9]+ x [0-9]+" <<<"$ERR")"
KIND="$(awk '{print $6}' <<<"$WON")"
NUM="$(awk '{print $8}' <<<"$WON")"

play "db PlayerData/$ID"
expect_rc 0
min() { [ "$1" -lt "$2" ] && echo "$1" || echo "$2"; }
COIN=2000 CHARGE=1 SHIELD=0 ENERGY=9
case "$KIND" in
  1) COIN=$((COIN + NUM)) ;;
  3) CHARGE=$((CHARGE + NUM)) ;;
  4) SHIELD="$(min $((SHIELD + NUM)) 3)" ;;
  5) ENERGY="$(min $((ENERGY + NUM)) 10)" ;;
  6) COIN=$((COIN + NUM)); ENERGY=10; SHIELD=1 ;;
  *) fail "the wheel paid an unknown reward: $WON" ;;
esac
[ "$(field energy "$OUT")" = "$ENERGY" ] || fail "energy $(field energy "$OUT"), expected $ENERGY after: $WON"
[ "$(field coin "$OUT")" = "$COIN" ] || fail "coins $(field coin "$OUT"), expected $COIN after: $WON"
[ "$(field charge "$OUT")" = "$CHARGE" ] || fail "charges $(field charge "$OUT"), expected $CHARGE after: $WON"
[ "$(field shield "$OUT")" = "$SHIELD" ] || fail "shields $(field shield "$OUT"), expected $SHIELD after: $WON"
echo "a spin costs one energy and credits its sector ($WON): ok"
