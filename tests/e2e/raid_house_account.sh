# A new guest raids the house account, their only friend, with the one charge a new player
# has: they pick it in the attack window, hit the first building of its village and are
# back home a second later. The house account's stored record shows one building damaged
# and the coins taken; the guest's stored coins rose by as many.
source "$(dirname "$0")/lib.bash"

play "press GuestLogin
wait 3
prefs playerId
press OpenAttackerWnd
press BtnAttack 0
wait 3
active GameRoot/Canvas/FriendCity
text GameRoot/Canvas/FriendCity/FriendBar/TxtFriendName
press BtnAttack 0
wait 4
active GameRoot/Canvas/MainCity
active GameRoot/Canvas/FriendCity
active BuildingRoot"
expect_rc 0
GUEST="$(sed -n 1p <<<"$OUT")"
[ "$(sed -n 2,3p <<<"$OUT")" = "true
house@mealvillage.dev" ] || fail "the house account's village is not shown after the visit's change-over"
[ "$(sed -n 4,6p <<<"$OUT")" = "true
false
true" ] || fail "the guest is not back in their own village"

HOUSE="$(tool accounts | awk '$2 == "house@mealvillage.dev" {print $1}')"
[ -n "$HOUSE" ] || fail "no house account"
HOUSE_RECORD="$(tool get "PlayerData/$HOUSE")"
GUEST_RECORD="$(tool get "PlayerData/$GUEST")"
[ "$(grep -o '"brokenness":1' <<<"$HOUSE_RECORD" | wc -l)" = 1 ] || fail "not exactly one damaged building: $HOUSE_RECORD"
[ "$(grep -o '"brokenness":[1-9]' <<<"$HOUSE_RECORD" | wc -l)" = 1 ] || fail "more damage than one hit: $HOUSE_RECORD"
TAKEN=$((2000 - $(field coin "$HOUSE_RECORD")))
[ "$TAKEN" -gt 0 ] || fail "the house account lost no coins: $HOUSE_RECORD"
[ "$(field coin "$GUEST_RECORD")" = $((2000 + TAKEN)) ] || fail "the guest did not gain the $TAKEN coins taken: $GUEST_RECORD"
[ "$(field charge "$GUEST_RECORD")" = 0 ] || fail "the hit did not spend the guest's charge: $GUEST_RECORD"
echo "a guest's raid on the house account took $TAKEN coins home: ok"
