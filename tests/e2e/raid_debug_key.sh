# The debug keys, as the development settings enable them: back-quote turns debug mode on and
# keypad 1 adds a charge and raids a random friend (the house account). With the release
# settings no key answers.
source "$(dirname "$0")/lib.bash"

play "press GuestLogin
wait 3
key BackQuote
tips
key Keypad1
wait 3
active GameRoot/Canvas/FriendCity
active GameRoot/Canvas/BeAttackFriendWnd"
expect_rc 0
[ "$OUT" = "Debug mode is True
true
true" ] || fail "the debug keys did not start a random raid"

fresh_profile
CONFIG="$(dirname "$0")/../../config"
play "press GuestLogin
wait 3
key BackQuote
tips
key Keypad4
prefs playerId" --settings "$CONFIG/settings.release.json"
expect_rc 0
[ "$(sed -n 1p <<<"$OUT")" = "" ] || fail "a release answered the back-quote key"
GUEST="$(sed -n 2p <<<"$OUT")"
[ "$(field coin "$(tool get "PlayerData/$GUEST")")" = 2000 ] || fail "a release's debug key changed the coins"
echo "debug keys in development only: ok"
