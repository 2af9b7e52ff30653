#!/usr/bin/env bash
# qm4-agent as the session runs it (X display, session bus, virtual mouse) ends with status 1 when the display or the
# session bus goes away, so that its unit starts it again; SIGTERM ends it with status 0.
#   exits_when_the_desktop_goes.sh QM4_AGENT
set -euo pipefail
agent=$1
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed (Debian package xvfb)"; exit 77; }
source "$(dirname "$0")/../../scripts/xvfb.sh"
dir=$(mktemp -d)
chmod 700 "$dir"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; qm4_stop_xvfb; rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir

start_display() {
  qm4_start_xvfb
  xvfb=$qm4_xvfb_pid
}
start_bus() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$dir/address" 4>"$dir/pid"
  bus=$(cat "$dir/pid")
  pids+=("$bus")
  export DBUS_SESSION_BUS_ADDRESS=$(cat "$dir/address")
}
# Starts the agent and waits until it is on the bus.
start_agent() {
  : >"$dir/agent.log"
  "$agent" --virtual="$dir/mouse" 2>>"$dir/agent.log" &
  agent_pid=$!
  for _ in $(seq 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetNameOwner string:com.tarnwell.Qm4Agent >/dev/null 2>&1 && return 0
    kill -0 "$agent_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "the agent did not come up:"
  cat "$dir/agent.log"
  exit 1
}
# expect_exit WHAT STATUS [MESSAGE]: the agent ends with STATUS and, when given, says MESSAGE last.
expect_exit() {
  local what=$1 want=$2 said=${3:-} status=0
  wait "$agent_pid" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL: after $what the agent ended with $status, not $want"
    cat "$dir/agent.log"
    exit 1
  fi
  if [ -n "$said" ] && [ "$(tail -n 1 "$dir/agent.log")" != "qm4-agent: $said" ]; then
    echo "FAIL: after $what the agent did not say \"$said\" last:"
    cat "$dir/agent.log"
    exit 1
  fi
  echo "ok: after $what the agent ended with $status"
}

start_display
start_bus
start_agent
kill "$xvfb"
expect_exit "the display went away" 1 "the desktop went away (X11 closed the connection)"
qm4_stop_xvfb

start_display
start_agent
kill "$bus"
expect_exit "the session bus went away" 1 "the session bus went away"

start_bus
start_agent
kill -TERM "$agent_pid"
expect_exit "SIGTERM" 0
