#!/usr/bin/env bash
# qm4-agent on a virtual mouse file that another process holds locked (flock), on a private session bus: its D-Bus
# properties answer at once, SIGTERM ends it at once, and it follows its rules file as it breaks and goes, all while
# it waits for the mouse.
#   answers_while_the_mouse_is_held.sh QM4_AGENT QM4CTL
set -euo pipefail
if [ -z "${QM4_HELD_INNER:-}" ]; then
  exec env QM4_HELD_INNER=1 dbus-run-session -- "$0" "$@"
fi
agent=$1
qm4ctl=$2
dir=$(mktemp -d)
chmod 700 "$dir"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir HOME=$dir
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
mouse=$dir/mouse.bin
"$qm4ctl" --virtual="$mouse" info >/dev/null

now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }
fail() {
  echo "FAIL: $*"
  cat "$dir/agent.log" 2>/dev/null || true
  exit 1
}

# Another program holds the mouse for a minute: a process that takes the lock and becomes a sleep, ended by its PID.
(
  exec {lock}<"$mouse"
  flock -x "$lock"
  touch "$dir/held"
  exec sleep 60
) >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -e "$dir/held" ] && break; sleep 0.05; done
[ -e "$dir/held" ] || fail "the lock was not taken"

"$agent" --virtual="$mouse" 2>"$dir/agent.log" &
agent_pid=$!
pids+=("$agent_pid")
for _ in $(seq 200); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner string:com.tarnwell.Qm4Agent >/dev/null 2>&1 && break
  kill -0 "$agent_pid" 2>/dev/null || fail "the agent ended"
  sleep 0.05
done

property() {
  dbus-send --session --print-reply=literal --reply-timeout=20000 --dest=com.tarnwell.Qm4Agent /com/tarnwell/Qm4Agent \
    org.freedesktop.DBus.Properties.Get string:com.tarnwell.Qm4Agent "string:$1"
}
# Each read is a new dbus-send process: its own start-up is most of the time allowed here.
for _ in 1 2 3; do
  begin=$(now_ms)
  property StatusText >/dev/null || fail "no answer to a property read"
  took=$(($(now_ms) - begin))
  [ "$took" -lt 1000 ] || fail "a property read took $took ms while the mouse was held"
done
echo "ok: property reads answered while the mouse was held"

# The rules file breaks, and is removed: said at once, without waiting for the mouse.
mkdir -p "$dir/qm4-config"
printf '{"format": ' >"$dir/qm4-config/rules.json"
wait_problem() {
  local want=$1
  for _ in $(seq 100); do
    problem=$(property LastProblem)
    case "$want" in
      none) [[ "$problem" =~ ^[[:space:]]*variant[[:space:]]*$ ]] && return 0 ;;
      *) [[ "$problem" == *"$want"* ]] && return 0 ;;
    esac
    sleep 0.02
  done
  fail "the problem is \"$problem\", not $want"
}
wait_problem "rules file"
rm "$dir/qm4-config/rules.json"
wait_problem none
echo "ok: the rules file followed while the mouse was held"

begin=$(now_ms)
kill -TERM "$agent_pid"
status=0
wait "$agent_pid" || status=$?
took=$(($(now_ms) - begin))
[ "$status" -eq 0 ] || fail "the agent ended with $status after SIGTERM"
[ "$took" -lt 500 ] || fail "SIGTERM took $took ms to end the agent while the mouse was held"
echo "ok: SIGTERM ended the agent in $took ms while the mouse was held"
