#!/usr/bin/env bash
# Start-up time, peak memory, idle CPU and context switches of the tool on the virtual mouse against a bare Qt dialog
# of the same size with a four-tab widget, and the longest stall of the tool's event loop during each device
# operation; the agent's wake-ups while idle, its reaction to a focus change and its peak memory against the window's.
# A benchmark, not a test: it prints figures and the goals, and fails only if it cannot run (the test command only
# compiles it).
#   bench/run.sh [RUNS]      (default 15 runs of each program; runs on an Xvfb of its own (scripts/with-xvfb) and under
#                             dbus-run-session unless a display and a session bus are there)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}

if [ -z "${QM4_BENCH_INNER:-}" ]; then
  source scripts/deps.sh
  qm4_install_deps
  cmake --preset release -DQM4_BUILD_BENCH=ON >/dev/null
  cmake --build --preset release --target qm4_bench_bare qm4_bench_tool qm4_bench_stalls qm4_bench_agent \
    qm4_bench_agent_waits qm4-agent qm4_bench_change qm4ctl
  # As on a desktop: an X display and a session bus. Without a bus, Qt spends milliseconds of every start looking for
  # one.
  wrap=(env QM4_BENCH_INNER=1)
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || wrap+=(dbus-run-session --)
  [ -n "${DISPLAY:-}" ] || wrap+=(scripts/with-xvfb)
  exec "${wrap[@]}" "$0" "$runs"
fi

bin=build/release/bench
unset QT_QPA_PLATFORM

# One run: prints "startup_ms peak_kb protocol_ms idle_cpu_ms idle_switches" for a program.
run_once() {
  local program=$1
  shift
  local out
  # The clock starts in the subshell just before it becomes the program, so neither bash's fork nor a date process
  # counts as the program's start-up.
  out=$(
    echo "start_us ${EPOCHREALTIME/[.,]/}"
    exec "$bin/$program" "$@"
  )
  awk '
    $1 == "start_us" { start = $2 * 1000 }
    $1 == "shown_ns" { shown = $2 }
    $1 == "peak_rss_kb" { peak = $2 }
    $1 == "protocol_wait_ms" { waits = $2 }
    $1 == "idle_cpu_ms" { idle = $2 }
    $1 == "idle_context_switches" { switches = $2 }
    END { printf "%.1f %d %d %s %s\n", (shown - start) / 1e6, peak, waits, idle, switches }' <<<"$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm the font and shader caches so the first measured run is not an outlier.
run_once qm4_bench_bare >/dev/null
run_once qm4_bench_tool >/dev/null

bare=() tool=()
for ((i = 0; i < runs; i++)); do
  bare+=("$(run_once qm4_bench_bare)")
  tool+=("$(run_once qm4_bench_tool)")
done

bare_ms=$(printf '%s\n' "${bare[@]}" | awk '{ print $1 }' | median)
bare_kb=$(printf '%s\n' "${bare[@]}" | awk '{ print $2 }' | median)
tool_ms=$(printf '%s\n' "${tool[@]}" | awk '{ print $1 }' | median)
waits_ms=$(printf '%s\n' "${tool[@]}" | awk '{ print $3 }' | median)
tool_kb=$(printf '%s\n' "${tool[@]}" | awk '{ print $2 }' | median)

echo "Idling 10 s with the mouse attached ..."
idle=$(run_once qm4_bench_tool --idle 10)
idle_ms=$(awk '{ print $4 }' <<<"$idle")
idle_switches=$(awk '{ print $5 }' <<<"$idle")

# The agent, as the session starts it (on the virtual mouse, with this X display and bus): thread wake-ups (voluntary
# and involuntary context switches of all its threads) over 10 s with no focus change, and its peak memory.
echo "The agent: idling 10 s, then its reaction to focus changes ..."
agent_dir=$(mktemp -d)
XDG_CONFIG_HOME=$agent_dir XDG_RUNTIME_DIR=$agent_dir build/release/src/agent/qm4-agent --virtual="$agent_dir/mouse" 2>/dev/null &
agent_pid=$!
sleep 2
agent_switches() { cat /proc/"$agent_pid"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { print s }'; }
before=$(agent_switches)
sleep 10
agent_wakeups=$(($(agent_switches) - before))
agent_kb=$(awk '$1 == "VmHWM:" { print $2 }' /proc/"$agent_pid"/status)
kill "$agent_pid"
wait "$agent_pid" || true
rm -rf "$agent_dir"
agent_lag=$("$bin/qm4_bench_agent" 20)
echo "The agent's answers while it waits for the mouse, and a rule edit ..."
agent_waits=$("$bin/qm4_bench_agent_waits" build/release/src/agent/qm4-agent 20)

echo "Stalls of the event loop during device operations, with the protocol's real waits ..."
stalls=$("$bin/qm4_bench_stalls")
echo "Another program's write until the window shows it ..."
change=$("$bin/qm4_bench_change" build/release/src/cli/qm4ctl 20)

awk -v runs="$runs" -v bms="$bare_ms" -v tms="$tool_ms" -v waits="$waits_ms" \
  -v bkb="$bare_kb" -v tkb="$tool_kb" -v idle="$idle_ms" -v switches="$idle_switches" 'BEGIN {
  base = bms > waits ? bms : waits
  printf "Medians of %d runs each\n", runs
  printf "%-52s %10s %10s %8s %8s\n", "", "baseline", "tool", "ratio", "goal"
  printf "%-52s %10.1f %10.1f %8.2f %8s\n", "start to shown, ms (baseline: max(bare Qt, waits))", base, tms, tms / base, "<= 1.15"
  printf "%-52s %10.1f\n", "  bare Qt dialog, ms", bms
  printf "%-52s %10d\n", "  the protocol waits of start-up, ms", waits
  printf "%-52s %10.1f %10.1f %8.2f %8s\n", "peak memory, MiB (baseline: bare Qt)", bkb / 1024, tkb / 1024, tkb / bkb, "<= 1.20"
  printf "%-52s %10s %10d %8s %8s\n", "CPU over 10 idle seconds, ms", "", idle, "", "< 50"
  printf "%-52s %10s %10d %8s %8s\n", "context switches over 10 idle seconds", "", switches, "", "<= 10"
}'
awk -v wakeups="$agent_wakeups" -v akb="$agent_kb" -v tkb="$tool_kb" '
  $1 == "focus_to_wire_ms" { median = $2; worst = $3 }
  END {
    printf "%-52s %10s %10d %8s %8s\n", "agent wake-ups over 10 idle seconds", "", wakeups, "", "0"
    printf "%-52s %10.1f %10.1f %8s %8s\n", "agent focus change to wire less debounce, ms (med/max)", median, worst, "", "<= 20"
    printf "%-52s %10.1f %10.1f %8.2f %8s\n", "agent peak memory, MiB (baseline: the window)", tkb / 1024, akb / 1024, akb / tkb, "<= 0.50"
  }' <<<"$agent_lag"
awk '$1 == "stall_ms" { printf "%-52s %10s %10.1f %8s %8s\n", "worst event-loop stall, " $2 ", ms", "", $3, "", "<= 16" }' <<<"$stalls"
awk '
  $1 ~ /_ms$/ && NF == 3 { printf "%-52s %10s %10s %8s\n", "agent " $1 " (med/max)", $2, $3, $1 == "rule_edit_ms" ? "<= 250" : "<= 20" }
  $1 ~ /_ms$/ && NF == 2 { printf "%-52s %10s %10s %8s\n", "agent " $1, "", $2, $1 ~ /^sigterm/ ? "<= 100" : "<= 20" }' <<<"$agent_waits"
awk '$1 == "change_to_shown_ms" { printf "%-52s %10.1f %10.1f %8s %8s\n", "another program'"'"'s write to shown, ms (med/max of 20)", $2, $3, "", "<= 250" }' <<<"$change"
