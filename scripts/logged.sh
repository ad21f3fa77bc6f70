# Sourced by the scripts that build in a stage of their own: `logged LOG COMMAND...` runs the
# command with its output in LOG (made with its folder), and prints the log only when the
# command fails, passing its status on.
logged() {
  local log="$1" status=0
  shift
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log"
    echo "failed: $* (its output: $log)" >&2
  fi
  return "$status"
}
