#!/usr/bin/env bash
# Inside one of the with_*.sh scripts: runs qm4-agent as the session starts it (on the virtual mouse), checks that it
# chose the desktop's focus source from the session's environment and what answers, moves the focus 20 times and
# prints the agent's peak memory.
#   with_DESKTOP.sh CLIENT agent_on_desktop.sh QM4_AGENT SUPPORT [XDG_CURRENT_DESKTOP]
set -euo pipefail
agent=$1
want=$2
desktop=${3:-}
if [ -z "${QM4_DESKTOP:-}" ]; then
  echo "no compositor: skipped"
  exit 0
fi
dir=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$dir/address" 4>"$dir/bus.pid"
  pids+=("$(cat "$dir/bus.pid")")
  export DBUS_SESSION_BUS_ADDRESS=$(cat "$dir/address")
fi
env XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config" XDG_CURRENT_DESKTOP="$desktop" \
  XDG_SESSION_TYPE=wayland "$agent" --virtual="$dir/mouse" 2>"$dir/agent.log" &
agent_pid=$!
pids+=("$agent_pid")
property() {
  dbus-send --session --print-reply=literal --dest=com.tarnwell.Qm4Agent /com/tarnwell/Qm4Agent \
    org.freedesktop.DBus.Properties.Get string:com.tarnwell.Qm4Agent string:"$1" 2>/dev/null | sed 's/^ *variant *//' || true
}
support=
for _ in $(seq 400); do
  support=$(property DesktopSupport)
  [ "$support" = "$want" ] && break
  kill -0 "$agent_pid" 2>/dev/null || break
  sleep 0.05
done
if [ "$support" != "$want" ]; then
  echo "FAIL: the agent follows \"${support:-nothing}\", not \"$want\"; it says: $(property StatusText)"
  cat "$dir/agent.log"
  exit 1
fi
for i in $(seq 20); do
  if [ $((i % 2)) -eq 0 ]; then app=Editor; else app=Game; fi
  "$QM4_FOCUS" "$app"
  for _ in $(seq 100); do
    [ "$(property FocusedApplication)" = "$app" ] && break
    sleep 0.02
  done
done
echo "ok: $(property StatusText)"
echo "peak memory of qm4-agent on $want: $(awk '/VmHWM/ {print $2, $3}' "/proc/$agent_pid/status")"
