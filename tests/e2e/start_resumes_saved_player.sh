# The next launch with the same profile resumes the saved player without any sign-in.
source "$(dirname "$0")/lib.bash"

new_guest
ID="$OUT"

play "frames 2
active LoginCanvas/Tutorial
wait 2
active BuildingRoot
prefs playerId"
expect_rc 0
expect_out "false
true
$ID"
! grep -qF "User signed in successfully" <<<"$ERR" || fail "the resumed player was signed in again"
! grep -qF "First Time Opening" <<<"$ERR" || fail "the next launch counted as a first launch"
echo "resumes the saved player: ok"
