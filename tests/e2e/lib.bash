# Helpers for end-to-end cases. Source it; $GAME is the binary, $TOOL the backend's admin
# tool, $PROFILE a fresh profile.
set -euo pipefail
GAME="$1"
TOOL="${2:-}"
WORK="$(mktemp -d)"
PROFILE="$WORK/profile"
PIPE_PID=""  # the game on a pipe (pipe_game), while it runs
SERVER=""    # the server of start_server
# Whatever the case started ends with it, passed or failed.
finish() {
  [ -n "$PIPE_PID" ] && kill "$PIPE_PID" 2>/dev/null
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null
  rm -rf "$WORK"
}
trap finish EXIT

# play SCRIPT-TEXT [extra options…]: runs the game headless on the script; sets OUT, ERR, RC.
play() {
  local script="$1"; shift
  set +e
  printf '%s\n' "$script" | "$GAME" --headless --profile "$PROFILE" --drive - "$@" >"$WORK/out" 2>"$WORK/err"
  RC=$?
  set -e
  OUT="$(cat "$WORK/out")"
  ERR="$(cat "$WORK/err")"
}

fail() { echo "FAIL: $*"; echo "--- stdout"; echo "$OUT"; echo "--- stderr"; tail -n 20 <<<"$ERR"; exit 1; }
expect_rc() { [ "$RC" -eq "$1" ] || fail "exit status $RC, expected $1"; }
expect_out() { [ "$OUT" = "$1" ] || fail "standard output differs; expected:
$1"; }
expect_err_has() { grep -qF -- "$1" <<<"$ERR" || fail "standard error lacks: $1"; }
# expect_driver_failed "line N: why": the driver stopped at a failed command and said so in
# exactly these words; any other failure, or another stop, does not count.
expect_driver_failed() {
  expect_rc 2
  grep -qxF -- "$1" <<<"$ERR" || fail "the driver did not stop with: $1"
}

# new_guest [extra options…]: signs a new guest in on the profile; OUT is the guest's player id.
new_guest() {
  play "press GuestLogin
wait 3
prefs playerId" "$@"
  expect_rc 0
}

# fresh_profile: the runs after it use a new, empty profile folder (another device).
fresh_profile() { PROFILE="$(mktemp -d "$WORK/profile.XXXXXX")"; }

# sign_out: one run that resumes the saved player (an account with an e-mail; a guest is asked
# to confirm first) and signs out from the profile window, as the player would; afterwards
# the device keeps no player and the backend no session.
sign_out() {
  play "wait 2
active BuildingRoot
press OpenPlayerInfoWnd
frames 2
press BtnSignOut
frames 5
prefs playerId"
  expect_rc 0
  expect_out "true
(absent)"
}

# tool ARGS…: the backend's admin tool on the profile's database (the game must not be running).
tool() {
  [ -n "$TOOL" ] || fail "no backend tool given (the second argument)"
  "$TOOL" --db "$PROFILE/backend.sqlite" "$@"
}
# field NAME JSON: the number a record's field holds.
field() { grep -oE "\"$1\":-?[0-9.]+" <<<"$2" | head -n 1 | cut -d: -f2; }

# player_name RECORD: the playerName of a player's record as the driver's `db` prints it: the
# record's own, at its top level, wherever its friends' and raiders' names stand.
player_name() {
  awk '{
    depth = 0; quoted = 0; escaped = 0
    for (i = 1; i <= length($0); i++) {
      c = substr($0, i, 1)
      if (quoted) {
        if (escaped) escaped = 0; else if (c == "\\") escaped = 1; else if (c == "\"") quoted = 0
        continue
      }
      if (c == "\"") {
        if (depth == 1 && substr($0, i, 14) == "\"playerName\":\"") {
          rest = substr($0, i + 14)
          print substr(rest, 1, index(rest, "\"") - 1)
          exit
        }
        quoted = 1
      } else if (c == "{" || c == "[") depth++
      else if (c == "}" || c == "]") depth--
    }
  }' <<<"$1"
}

# start_server: `mealvillaged serve` on a free loopback port with its database in $WORK;
# sets SERVER (its pid) and URL. $SERVED is mealvillaged; stop it with the EXIT trap.
start_server() {
  "$SERVED" --db "$WORK/server.sqlite" serve --listen 127.0.0.1:0 2>"$WORK/serve.log" &
  SERVER=$!
  for _ in $(seq 100); do grep -q "serving on" "$WORK/serve.log" && break; sleep 0.1; done
  URL="$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$WORK/serve.log" | head -n 1)"
  [ -n "$URL" ] || fail "the server did not start: $(cat "$WORK/serve.log")"
}

# The game on a pipe: a game that keeps running while the case does other things (plays
# another profile, runs mealvillaged), reading driver commands as the case sends them.
# pipe_game NAME [options…]: starts it headless on $PROFILE; its answers go to
# $WORK/NAME.out, its log to $WORK/NAME.err.
pipe_game() {
  PIPE_NAME="$1"; shift
  mkfifo "$WORK/$PIPE_NAME.in"
  "$GAME" --headless --profile "$PROFILE" --drive - "$@" \
    <"$WORK/$PIPE_NAME.in" >"$WORK/$PIPE_NAME.out" 2>"$WORK/$PIPE_NAME.err" &
  PIPE_PID=$!
  # Read-write, so that opening never waits: a game that failed to start cannot hang the case.
  exec 3<>"$WORK/$PIPE_NAME.in"
}

# pipe_say LINE…: driver commands to the game on the pipe.
pipe_say() { printf '%s\n' "$@" >&3; }

pipe_answered() { wc -l <"$WORK/$PIPE_NAME.out"; }

# pipe_ask COMMANDS [LINES]: sends the commands (one or more lines) and prints the answers
# they gave (one line unless told); fails when they do not come.
pipe_ask() {
  local count="${2:-1}" before tries=0
  before="$(pipe_answered)"
  pipe_say "$1"
  until [ "$(pipe_answered)" -ge $((before + count)) ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 400 ] || ! kill -0 "$PIPE_PID" 2>/dev/null; then
      OUT="$(cat "$WORK/$PIPE_NAME.out")"; ERR="$(cat "$WORK/$PIPE_NAME.err")"
      fail "no answer to: $1" >&2  # pipe_ask runs inside $(…): its output would be swallowed
    fi
    sleep 0.05
  done
  sed -n "$((before + 1)),$((before + count))p" "$WORK/$PIPE_NAME.out"
}

# pipe_close: ends the game's input (send quit first to end it sooner) and waits for it;
# sets RC, OUT and ERR.
pipe_close() {
  exec 3>&-
  set +e
  wait "$PIPE_PID"
  RC=$?
  set -e
  PIPE_PID=""
  OUT="$(cat "$WORK/$PIPE_NAME.out")"
  ERR="$(cat "$WORK/$PIPE_NAME.err")"
}

# expect_spin_paid LOG RECORD: the one spin LOG finished ("DrawWnd.FinishDraw: sector …") was
# paid into RECORD (a new guest's, `db PlayerData/ID`), less the energy the spin cost.
expect_spin_paid() {
  [ "$(grep -c "DrawWnd.FinishDraw: sector" <<<"$1")" = 1 ] || fail "expected exactly one finished spin"
  local won kind num coin=2000 charge=1 shield=0 energy=9
  won="$(grep -oE "sector [0-9]+ gives reward kind [0-9]+ x [0-9]+" <<<"$1")"
  kind="$(awk '{print $6}' <<<"$won")"
  num="$(awk '{print $8}' <<<"$won")"
  case "$kind" in
    1) coin=$((coin + num)) ;;
    3) charge=$((charge + num)) ;;
    4) shield=$((num < 3 ? num : 3)) ;;
    5) energy=$((energy + num < 10 ? energy + num : 10)) ;;
    6) coin=$((coin + num)); energy=10; shield=1 ;;
    *) fail "the wheel paid an unknown reward: $won" ;;
  esac
  [ "$(field energy "$2")" = "$energy" ] || fail "energy $(field energy "$2"), expected $energy after: $won"
  [ "$(field coin "$2")" = "$coin" ] || fail "coins $(field coin "$2"), expected $coin after: $won"
  [ "$(field charge "$2")" = "$charge" ] || fail "charges $(field charge "$2"), expected $charge after: $won"
  [ "$(field shield "$2")" = "$shield" ] || fail "shields $(field shield "$2"), expected $shield after: $won"
  WON="$won"
}

# server_guest DIR: a new guest signed in through the server at $URL on the profile DIR, which
# stays the profile; sets GUEST_ID and GUEST_NAME (the record's player name).
server_guest() {
  PROFILE="$1"
  new_guest --backend "$URL"
  GUEST_ID="$OUT"
  play "db PlayerData/$GUEST_ID" --backend "$URL"
  GUEST_NAME="$(player_name "$OUT")"
  [ -n "$GUEST_NAME" ] || fail "the guest's record on $1 has no player name"
}

# listen SCRIPT: plays it in a window on SDL's dummy display, with SDL's disk audio device
# standing in for a sound card; sets OUT, ERR, RC, RAW (what was written) and LEVEL (its
# loudness: the root mean square of the interleaved 32-bit floats).
listen() {
  RAW="$WORK/audio.raw"
  rm -f "$RAW"
  set +e
  printf '%s\n' "$1" | SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$RAW" \
    "$GAME" --profile "$PROFILE" --drive - >"$WORK/out" 2>"$WORK/err"
  RC=$?
  set -e
  OUT="$(cat "$WORK/out")"
  ERR="$(cat "$WORK/err")"
  LEVEL="$(od -An -v -f -w4 "$RAW" 2>/dev/null | awk '{ s += $1 * $1; n++ } END { if (n) printf "%.4f", sqrt(s / n); else print 0 }')"
}
