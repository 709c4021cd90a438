# A raid spends an attack charge for each hit. A guest without one finds the attack window's
# Raid button dimmed, saying why, and cannot press it; the house account keeps its village.
# Given one charge, the guest raids once: a second hit in the same visit does nothing, and
# back home the button is dimmed again.
source "$(dirname "$0")/lib.bash"

new_guest
GUEST="$OUT"
HOUSE="$(tool accounts | awk '$2 == "house@mealvillage.dev" {print $1}')"
[ -n "$HOUSE" ] || fail "no house account"
HOUSE_BEFORE="$(tool get "PlayerData/$HOUSE")"
ROW_BUTTON="GameRoot/Canvas/BeAttackFriendWnd/Board/ListCtt/AttackerLstPfb (Clone)/BtnAttack"

tool set "PlayerData/$GUEST/charge" 0 >/dev/null
play "wait 3
press OpenAttackerWnd
text $ROW_BUTTON
press BtnAttack 0"
expect_driver_failed "line 4: the button bound to BtnAttack is not interactable"
[ "$(sed -n 1p <<<"$OUT")" = "No charge" ] || fail "the dimmed Raid button does not say why"
[ "$(tool get "PlayerData/$HOUSE")" = "$HOUSE_BEFORE" ] || fail "a guest without a charge changed the house account"

tool set "PlayerData/$GUEST/charge" 1 >/dev/null
play "wait 3
press OpenAttackerWnd
text $ROW_BUTTON
press BtnAttack 0
wait 3
active GameRoot/Canvas/FriendCity
press BtnAttack 0
press BtnAttack 1
wait 4
active GameRoot/Canvas/MainCity
press OpenAttackerWnd
text $ROW_BUTTON"
expect_rc 0
[ "$OUT" = "Raid
true
true
No charge" ] || fail "the raid with one charge did not go as expected"
HOUSE_RECORD="$(tool get "PlayerData/$HOUSE")"
[ "$(grep -o '"brokenness":[1-9]' <<<"$HOUSE_RECORD" | wc -l)" = 1 ] || fail "not exactly one hit: $HOUSE_RECORD"
[ "$(field charge "$(tool get "PlayerData/$GUEST")")" = 0 ] || fail "the hit did not spend the charge"
echo "one hit per charge: ok"
