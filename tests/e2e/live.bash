# Helpers for cases that act while the game runs. Source it after lib.bash; $2 is mealvillaged.
# The game reads its driver script from a FIFO, so the case can do things in between (run
# mealvillaged on the profile's database) and read each answer as it comes.
TOOL="${2:?give the path of mealvillaged as the second argument}"
FIFO="$WORK/drive"
GAME_PID=""

# start_game [options…]: the game, headless, on $PROFILE, driven through the FIFO.
start_game() {
  mkfifo "$FIFO"
  "$GAME" --headless --profile "$PROFILE" --drive "$FIFO" "$@" >"$WORK/out" 2>"$WORK/err" &
  GAME_PID=$!
  # Read-write, so that opening never waits: a game that failed to start cannot hang the case.
  exec 3<>"$FIFO"
  trap 'exec 3>&-; [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
}

# say LINE…: driver commands that answer nothing.
say() { printf '%s\n' "$@" >&3; }

answered() { wc -l <"$WORK/out"; }

# ask COMMAND [LINES]: a driver query; prints its answer (one line unless told).
ask() {
  local count="${2:-1}" before
  before="$(answered)"
  say "$1"
  local tries=0
  until [ "$(answered)" -ge $((before + count)) ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 400 ] || ! kill -0 "$GAME_PID" 2>/dev/null; then
      OUT="$(cat "$WORK/out")"; ERR="$(cat "$WORK/err")"
      fail "no answer to: $1" >&2  # ask runs inside $(…): its output would be swallowed
    fi
    sleep 0.05
  done
  sed -n "$((before + 1)),$((before + count))p" "$WORK/out"
}

# stop_game: quits and sets RC, OUT and ERR.
stop_game() {
  say quit
  exec 3>&-
  set +e
  wait "$GAME_PID"
  RC=$?
  set -e
  GAME_PID=""
  OUT="$(cat "$WORK/out")"
  ERR="$(cat "$WORK/err")"
}

# tool ARGS…: mealvillaged on the profile's database; sets TOOL_OUT, TOOL_ERR and TOOL_RC.
tool() {
  set +e
  "$TOOL" --db "$PROFILE/backend.sqlite" "$@" >"$WORK/tool.out" 2>"$WORK/tool.err"
  TOOL_RC=$?
  set -e
  TOOL_OUT="$(cat "$WORK/tool.out")"
  TOOL_ERR="$(cat "$WORK/tool.err")"
}
tool_fail() { echo "FAIL: $*"; echo "--- mealvillaged stdout"; echo "$TOOL_OUT"; echo "--- stderr"; echo "$TOOL_ERR"; exit 1; }
expect_tool_rc() { [ "$TOOL_RC" -eq "$1" ] || tool_fail "mealvillaged exit status $TOOL_RC, expected $1"; }
