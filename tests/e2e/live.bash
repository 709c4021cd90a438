# Helpers for cases that act while the game runs. Source it after lib.bash; $2 is mealvillaged.
# The game is on a pipe (lib.bash), so the case can do things in between (run mealvillaged on
# the profile's database) and read each answer as it comes.
TOOL="${2:?give the path of mealvillaged as the second argument}"

# start_game [options…]: the game, headless, on $PROFILE, driven through a pipe.
start_game() { pipe_game game "$@"; }
say() { pipe_say "$@"; }
# ask COMMAND [LINES]: a driver query; prints its answer (one line unless told).
ask() { pipe_ask "$@"; }
# stop_game: quits and sets RC, OUT and ERR.
stop_game() {
  say quit
  pipe_close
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
