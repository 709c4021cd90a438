# A spin that the player cuts short still ends and pays: the wheel closed while it turns,
# and the game quit while it turns. The next launch finds the reward in the record.
source "$(dirname "$0")/lib.bash"

for ending in "press HideDrowWndAttack
wait 1
quit" "quit"; do
  fresh_profile
  play "press GuestLogin
wait 3
prefs playerId
press OpenDrowWnd
wait 0.5
press Spin
wait 1
$ending" --seed 3
  expect_rc 0
  ID="$OUT"
  SPUN="$ERR"
  play "wait 2
db PlayerData/$ID"
  expect_rc 0
  expect_spin_paid "$SPUN" "$OUT"
done
echo "a spin cut short by closing the wheel or quitting still pays ($WON): ok"
