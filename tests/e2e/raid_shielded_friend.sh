# A guest raids the house account while it holds two shields: the hit takes one shield,
# no building is damaged, no coins change hands, and the guest gets home.
source "$(dirname "$0")/lib.bash"

new_guest
GUEST="$OUT"
HOUSE="$(tool accounts | awk '$2 == "house@mealvillage.dev" {print $1}')"
tool set "PlayerData/$HOUSE/shield" 2 >/dev/null

play "wait 3
press OpenAttackerWnd
press BtnAttack 0
wait 3
press BtnAttack 0
frames 30
active GameRoot/Canvas/FriendCity/ShieldBreak (Clone)
wait 4
active GameRoot/Canvas/MainCity"
expect_rc 0
[ "$OUT" = "true
true" ] || fail "no shield break during the raid, or the guest is not home"
HOUSE_RECORD="$(tool get "PlayerData/$HOUSE")"
GUEST_RECORD="$(tool get "PlayerData/$GUEST")"
[ "$(field shield "$HOUSE_RECORD")" = 1 ] || fail "the shield was not used up: $HOUSE_RECORD"
[ "$(field coin "$HOUSE_RECORD")" = 2000 ] || fail "a shielded friend lost coins: $HOUSE_RECORD"
! grep -q '"brokenness":[1-9]' <<<"$HOUSE_RECORD" || fail "a shielded friend's building was damaged: $HOUSE_RECORD"
[ "$(field coin "$GUEST_RECORD")" = 2000 ] || fail "the guest gained coins from a shield: $GUEST_RECORD"
echo "a shield takes the raid's hit: ok"
