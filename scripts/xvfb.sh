# X servers for the tests and scripts, sourced by bash: each on a display that Xvfb picks and binds itself (-displayfd),
# so two started at once, by this project or anything else on the machine, never take the same one; ready when Xvfb
# says so, and ended by its process ID. Safe under set -e.
#
#   qm4_start_xvfb [XVFB OPTION...]   starts an Xvfb, waits until it accepts clients and exports DISPLAY; sets
#                                     qm4_xvfb_pid. Returns 1, with Xvfb's output, if it does not come up in 30 s.
#   qm4_stop_xvfb                     ends the Xvfb that qm4_start_xvfb started, if any, and waits for it.

qm4_xvfb_pid=""
qm4_xvfb_dir=""

qm4_start_xvfb() {
  local to_xvfb from_xvfb number=""
  qm4_xvfb_dir=$(mktemp -d)
  mkfifo "$qm4_xvfb_dir/displayfd"
  # Xvfb holds the only writing end: it writes the display's number once it accepts clients and then closes it, and
  # if it dies first, the read below ends at once.
  exec {to_xvfb}<>"$qm4_xvfb_dir/displayfd" {from_xvfb}<"$qm4_xvfb_dir/displayfd"
  Xvfb -displayfd "$to_xvfb" -nolisten tcp -noreset "$@" >"$qm4_xvfb_dir/log" 2>&1 {from_xvfb}<&- &
  qm4_xvfb_pid=$!
  exec {to_xvfb}>&-
  read -r -t 30 number <&"$from_xvfb" || number=""
  exec {from_xvfb}<&-
  if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$qm4_xvfb_dir/log" >&2
    qm4_stop_xvfb
    return 1
  fi
  export DISPLAY=:$number
}

qm4_stop_xvfb() {
  if [ -n "$qm4_xvfb_pid" ]; then
    kill "$qm4_xvfb_pid" 2>/dev/null || true
    wait "$qm4_xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$qm4_xvfb_dir" ]; then rm -rf "$qm4_xvfb_dir"; fi
  qm4_xvfb_pid=""
  qm4_xvfb_dir=""
}
