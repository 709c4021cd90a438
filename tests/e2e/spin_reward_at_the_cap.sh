# A guest already holding the most shields wins the bundle (coins, an energy and a shield)
# on the wheel: the shields stay at the cap, and a tip says the shield could not be added
# instead of it vanishing silently.
source "$(dirname "$0")/lib.bash"

new_guest
ID="$OUT"
tool set "PlayerData/$ID/shield" 3 >/dev/null
play "wait 2
press OpenDrowWnd
wait 0.5
press Spin
wait 5
tips
db PlayerData/$ID" --seed 3
expect_rc 0
expect_err_has "gives reward kind 6 x 100"
[ "$(sed -n 1p <<<"$OUT")" = "Shields are full at 3: 1 shield could not be added." ] ||
  fail "no tip says the won shield was kept out"
[ "$(field shield "$(sed -n 2p <<<"$OUT")")" = 3 ] || fail "the shields left the cap"
[ "$(field coin "$(sed -n 2p <<<"$OUT")")" = 2100 ] || fail "the bundle's coins were not paid"
echo "a shield won at the cap is told, not lost silently: ok"
