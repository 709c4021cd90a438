# With no energy left a press of the spin button shows the low-energy panel, turns nothing and
# spends nothing.
source "$(dirname "$0")/lib.bash"

new_guest
ID="$OUT"
tool set "PlayerData/$ID/energy" 0 >/dev/null || fail "the backend tool could not set the energy"

play "wait 3
press OpenDrowWnd
press Spin
active GameRoot/Canvas/LowEnergy/Panel
wait 6
active GameRoot/Canvas/DrawWnd/Content/GiftShow
text GameRoot/Canvas/MainCity/TopBar/TxtEnergyNumBox/TxtEnergyNum
press CloseLowEnergyPanel
active GameRoot/Canvas/LowEnergy/Panel"
expect_rc 0
expect_out "true
false
0
false"
! grep -qF "DrawWnd.FinishDraw" <<<"$ERR" || fail "a spin finished without energy"

RECORD="$(tool get "PlayerData/$ID")"
[ "$(field energy "$RECORD")" = 0 ] || fail "energy changed without a spin: $RECORD"
[ "$(field coin "$RECORD")" = 2000 ] || fail "coins changed without a spin: $RECORD"
echo "no energy, no spin: ok"
