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
SPUN="$ERR"

play "db PlayerData/$ID"
expect_rc 0
expect_spin_paid "$SPUN" "$OUT"
echo "a spin costs one energy and credits its sector ($WON): ok"
