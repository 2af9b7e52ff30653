# X servers for the tests and scripts, sourced by bash: each on a display that Xvfb picks and binds itself (-displayfd),
# so two started at once, by this project or anything else on the machine, never take the same one; ready when Xvfb
# says so, and ended by its process ID. Safe under set -e.
#
#   qm4_start_xvfb [XVFB OPTION...]   starts an Xvfb, waits until it accepts clients and exports DISPLAY; sets
#                                     qm4_xvfb_pid. Returns 1, with Xvfb's output, if it does not come up in 10 s.
#   qm4_stop_xvfb                     ends the Xvfb that qm4_start_xvfb started, if any, and waits for it.

qm4_xvfb_pid=""
qm4_xvfb_dir=""

qm4_start_xvfb() {
  local fd number="" tries
  qm4_xvfb_dir=$(mktemp -d)
  mkfifo "$qm4_xvfb_dir/displayfd"
  # Opened for reading and writing, so that neither end waits for the other.
  exec {fd}<>"$qm4_xvfb_dir/displayfd"
  Xvfb -displayfd "$fd" -nolisten tcp "$@" >"$qm4_xvfb_dir/log" 2>&1 &
  qm4_xvfb_pid=$!
  # Xvfb writes the display's number once it accepts clients.
  for ((tries = 0; tries < 10; tries++)); do
    read -r -t 1 number <&"$fd" && break
    kill -0 "$qm4_xvfb_pid" 2>/dev/null || break
  done
  exec {fd}>&-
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
