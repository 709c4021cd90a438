# The installed tree works on its own: `cmake --install` lays it out, it still works once
# moved elsewhere, and with the checkout left out the installed programs read their assets,
# settings and seed from it.
source "$(dirname "$0")/lib.bash"
BUILD_TREE_DAEMON="$2"
BUILD_FOLDER="$3"

cmake --install "$BUILD_FOLDER" --prefix "$WORK/staged" >/dev/null
mv "$WORK/staged" "$WORK/moved"
SHARE="$WORK/moved/share/mealvillage"
# Values only the installed copies hold, so an answer shows which file was read.
sed -i 's/"guestEmailDomain": "[^"]*"/"guestEmailDomain": "installed.test"/;
        s/"houseAccountEmail": "[^"]*"/"houseAccountEmail": "house@installed.test"/' "$SHARE/config/settings.json"
sed -i 's/"Version": "[^"]*"/"Version": "installed-seed"/' "$SHARE/config/seed.json"
grep -qF installed-seed "$SHARE/config/seed.json" || fail "the seed file has no Version to mark"
export MV_IGNORE_CHECKOUT=1

GAME="$WORK/moved/bin/mealvillage"
play "press GuestLogin
wait 3
active BuildingRoot
prefs playerId
prefs guest_email"
expect_rc 0
[ "$(sed -n 1p <<<"$OUT")" = "true" ] || fail "the installed game did not reach the village"
ID="$(sed -n 2p <<<"$OUT")"
grep -qE '^guest[A-Z0-9]{10}@installed.test$' <<<"$(sed -n 3p <<<"$OUT")" || fail "the installed settings were not read"
if grep -qF "not found in" <<<"$ERR"; then fail "the installed game misses resources"; fi
play "db PlayerData/$ID"
grep -qF '"playerName":"house@installed.test"' <<<"$OUT" || fail "the installed house account was not befriended"

DAEMON="$WORK/moved/bin/mealvillaged"
"$DAEMON" --db "$WORK/admin.sqlite" seed >/dev/null || fail "the installed mealvillaged cannot seed"
OUT="$("$DAEMON" --db "$WORK/admin.sqlite" get Version)"
[ "$OUT" = '"installed-seed"' ] || fail "the installed seed file was not read"
OUT="$("$DAEMON" --db "$WORK/admin.sqlite" accounts)"
grep -qF "house@installed.test" <<<"$OUT" || fail "the installed settings were not read by mealvillaged"

# Without the checkout, the programs of the build folder have nothing to read.
GAME="$1"
rm -rf "$PROFILE"
play "frames 1"
expect_rc 1
expect_err_has 'cannot find the folder "assets"'
set +e
ERR="$("$BUILD_TREE_DAEMON" --db "$WORK/other.sqlite" seed 2>&1)"
RC=$?
set -e
expect_rc 1
expect_err_has 'cannot find the folder "config"'
echo "installed tree: ok"
