# The helpers of the checks in tools/tests (sourced): check and report count what passed and
# failed; wait_for waits for a state, with a deadline far beyond a loaded machine's delays.
failures=0
passes=0
check() {
  if [ "$2" = 0 ]; then
    passes=$((passes + 1)); echo "PASS $1"
  else
    failures=$((failures + 1)); echo "FAIL $1${3:+: $3}"
  fi
}
report() {
  echo "$passes passed, $failures failed"
  [ "$failures" = 0 ]
}

# Waits until the command succeeds or the deadline (seconds) passes; waited is then the time it
# took (seconds, two decimals).
waited=-1
wait_for() {
  local deadline=$1 start=${EPOCHREALTIME/./}
  shift
  waited=-1
  while ! "$@"; do
    [ $(((${EPOCHREALTIME/./} - start) / 1000000)) -ge "$deadline" ] && return 1
    sleep 0.1
  done
  waited=$(((${EPOCHREALTIME/./} - start) / 10000))
  waited=$((waited / 100)).$(printf '%02d' $((waited % 100)))
}
