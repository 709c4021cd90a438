# The development social kit's login reaches the village; a cancelled one stays on the form.
source "$(dirname "$0")/lib.bash"

play "frames 2
press LoginWithFb
wait 3
active BuildingRoot
prefs playerId" --social-identity fay@example.com
expect_rc 0
[ "$(sed -n 1p <<<"$OUT")" = "true" ] || fail "the social login did not reach the village"
ID="$(sed -n 2p <<<"$OUT")"
play "db PlayerData/$ID"
grep -qF '"playerName":"fay@example.com"' <<<"$OUT" || fail "the new player's name is not the social e-mail"

fresh_profile
play "frames 2
press LoginWithFb
wait 3
active LoginCanvas/SignIn
tips
prefs playerId" --social-identity cancel
expect_rc 0
expect_out "true

(absent)"
echo "social kit login: ok"
