# What the checks of tools/wine-run and tools/own-session share (sourced):
#   PROBE_EXE [BUILD_TREE] as the checks' arguments; a scratch tree of their own inside the build
#   tree (a hard-linked copy of the build's prefix template, at a path with a space in it), never
#   the build tree that other tests run in; check and wait helpers.
# Every wait is for a state, with a deadline far beyond a loaded machine's delays.
set -u
unset WINEPREFIX
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$(dirname "$here")")
wine_run=$root/tools/wine-run
probe=${1:?usage: $(basename "$0") PROBE_EXE [BUILD_TREE]}
probe=$(cd "$(dirname "$probe")" && pwd)/$(basename "$probe")
build=${2:-$(dirname "$(dirname "$probe")")}
build=$(cd "$build" && pwd)
[ -x "$wine_run" ] || { echo "no $wine_run"; exit 1; }
[ -f "$build/wine-template/.norvex-ready" ] || "$wine_run" --tree "$build" --prepare || exit 1

# In the build tree, where hard links to its template work whatever filesystem TMPDIR is on.
# Scratch folders of checks that were killed are swept: a check holds the lock in its own, from
# its making (under the lock of all checks' folders, which the sweep holds) to its end. A check
# that ends removes its folder, the lock file last, while another may be sweeping it: what goes
# under the sweep is no error.
exec 4>"$build/wine-run-checks.lock"
flock 4
for old in "$build"/wine-run-checks.*/; do
  old=${old%/}
  [ -d "$old" ] || continue
  if [ ! -e "$old/lock" ] || { flock -n 3 3<"$old/lock"; } 2>/dev/null; then
    rm -rf "$old" 2>/dev/null || [ ! -e "$old" ] || rm -rf "$old"
  fi
done
scratch=$(mktemp -d "$build/wine-run-checks.XXXXXX") || exit 1
exec 3>"$scratch/lock"
flock 3
exec 4>&-
tree="$scratch/tree with space"
mkdir -p "$tree"
cp -al "$build/wine-template" "$tree/wine-template" || { echo "cannot copy the template"; exit 1; }
finish() {
  # Only what this check started and is still running (runs are started each in a process group of
  # their own); their watchers end the rest. A process that has ended and been collected is not
  # killed by its number, which another process may have by now.
  local pid f
  for pid in $(jobs -pr); do kill -9 -- "-$pid" "$pid" 2>/dev/null; done
  for f in "$scratch"/*; do
    [ "$f" = "$scratch/lock" ] || rm -rf "$f"
  done
  rm -rf "$scratch"
}
trap finish EXIT

source "$here/check-helpers.sh"

# Starts a command in a process group of its own, as a shell's job or timeout runs it; pid is its
# pid and its group's.
start_group() {
  setsid "$@" <&0 3>&- &
  pid=$!
}

# The processes of run folder RUN, or of all the scratch tree's runs: every one of them (watcher,
# server, program, Wine's services, Xvfb) is started with its run's prefix in its environment.
# One "pid command" a line.
run_processes() {
  local f pid cmd
  local match=(-F "WINEPREFIX=$tree/wine-runs/")
  [ $# -gt 0 ] && match=(-xF "WINEPREFIX=$1/prefix")
  for f in $(grep -lsz "${match[@]}" /proc/[0-9]*/environ); do
    pid=${f#/proc/}; pid=${pid%/environ}
    { cmd=$(tr '\0' ' ' <"/proc/$pid/cmdline"); } 2>/dev/null || continue
    echo "$pid $cmd"
  done
}
# The folder that the server of run folder RUN makes (TMPDIR/wine-XXXXXX/server-DEVICE-INODE,
# after its prefix), found while the run goes.
server_folder_of() {
  local name device inode
  name=$(cat "$1/prefix/wineserver") && read -r device inode < <(stat -c '%D %i' "$1/prefix") &&
    printf '%s/%s/server-%s-%x\n' "${TMPDIR:-/tmp}" "$name" "$device" "$inode"
}
# True when nothing of run folder RUN (of any run without it) is left, process or folder (and, with
# SERVER, the folder its server made).
run_ended() {
  [ -z "$(run_processes "$@")" ] || return 1
  [ $# -lt 2 ] || [ ! -e "$2" ] || return 1
  if [ $# -gt 0 ]; then [ -n "$1" ] && [ ! -e "$1" ]; else ! compgen -G "$tree/wine-runs/*" >/dev/null; fi
}
what_is_left() {
  echo "processes: $(run_processes "$@" | tr -s ' \n' ' ;') folders: $(ls "$tree/wine-runs" 2>/dev/null | tr '\n' ' ')"
}
# The run folder that process PID was started for.
run_folder_of() {
  { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | sed -n 's|^WINEPREFIX=\(.*\)/prefix$|\1|p'
}
# The run folder of the program whose command line holds TEXT.
run_of() {
  local pid
  for pid in $(run_processes | grep -F -- "$1" | cut -d ' ' -f 1); do
    run_folder_of "$pid" | grep . && return
  done
}
# The runs there are now, by their folders and by the prefixes of their processes, and those
# that came after: a check of a run it cannot name is not misled by what an earlier one left.
declare -A runs_before=()
note_runs() {
  local folder pid
  runs_before=()
  for folder in "$tree"/wine-runs/run.*; do runs_before[$folder]=1; done
  for pid in $(run_processes | cut -d ' ' -f 1); do
    folder=$(run_folder_of "$pid")
    [ -n "$folder" ] && runs_before[$folder]=1
  done
}
new_runs() {
  local folder pid
  for folder in "$tree"/wine-runs/run.*; do
    [ -e "$folder" ] && [ -z "${runs_before[$folder]:-}" ] && echo "$folder"
  done
  for pid in $(run_processes | cut -d ' ' -f 1); do
    folder=$(run_folder_of "$pid")
    [ -n "$folder" ] && [ -z "${runs_before[$folder]:-}" ] && echo "$folder (process $pid)"
  done
}
new_runs_ended() { [ -z "$(new_runs)" ]; }
