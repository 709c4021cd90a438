# Energy regrows for the time the game was away: closed and started again later, or paused
# and resumed, one unit per ten minutes away (and the clock below zero gives one more).
source "$(dirname "$0")/lib.bash"
ENERGY_TEXT=GameRoot/Canvas/MainCity/TopBar/TxtEnergyNumBox/TxtEnergyNum
CLOCK_TEXT=GameRoot/Canvas/MainCity/TopBar/TxtEnergyNumBox/EnergyClockBack/EnergyClock

# A spin that pays no energy leaves 9 of 10 (seed 1 draws 100 coins).
play "press GuestLogin
wait 3
press OpenDrowWnd
press Spin
wait 6
text $ENERGY_TEXT" --seed 1
expect_rc 0
[ "$(sed -n 1p <<<"$OUT")" = 9 ] || fail "the spin did not leave 9 energy; pick a seed whose spin pays no energy"

# Started again at once: nothing is owed, the clock goes on from where it stopped.
play "wait 3
text $ENERGY_TEXT
text $CLOCK_TEXT"
expect_rc 0
[ "$(sed -n 1p <<<"$OUT")" = 9 ] || fail "energy was credited for no time away"
grep -qE '^9:[0-5][0-9]$' <<<"$(sed -n 2p <<<"$OUT")" || fail "the clock does not read 9:xx"
grep -qF "time remaining 0" <<<"$ERR" || fail "no restore was logged"

# Started again after the clock moved on 700 s: energy is back at the cap.
play "clock +700
wait 3
text $ENERGY_TEXT
text $CLOCK_TEXT
prefs playerId"
expect_rc 0
[ "$(sed -n 1,2p <<<"$OUT")" = "10
Full" ] || fail "700 s away did not bring the energy back to 10"
grep -qF "time remaining 1" <<<"$ERR" || fail "the restore did not credit one unit"
ID="$(sed -n 3p <<<"$OUT")"
[ "$(field energy "$(tool get "PlayerData/$ID")")" = 10 ] || fail "the credited energy was not stored"

# Paused and resumed within one run.
tool set "PlayerData/$ID/energy" 8 >/dev/null
play "wait 3
text $ENERGY_TEXT
pause
clock +700
resume
frames 2
text $ENERGY_TEXT"
expect_rc 0
expect_out "8
10"
echo "energy for the time away: ok"
