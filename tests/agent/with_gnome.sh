#!/usr/bin/env bash
# Runs a test program against a real GNOME Shell (headless, Wayland only) on a private session bus, with a private
# system bus where python3-dbusmock's logind template stands in for logind, a private HOME whose settings enable the
# shipped extension (from QM4_DESKTOP_DATA) and the test's helper extension, and three Wayland windows whose app_ids
# are Editor, Game and qm4-config. For the program: DBUS_SESSION_BUS_ADDRESS, QM4_DESKTOP=gnome and QM4_FOCUS, which
# moves the focus through the helper extension. Without the Shell the program runs without them (its tests skip).
#   with_gnome.sh CLIENT PROGRAM [ARGS...]
set -euo pipefail
client=$1
shift
python=${QM4_SYSTEM_PYTHON:-/usr/bin/python3}
if ! command -v gnome-shell >/dev/null || ! "$python" -c 'import dbusmock' 2>/dev/null; then
  echo "gnome-shell or python3-dbusmock is not installed; its tests skip"
  exec env -u QM4_DESKTOP "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
run=$(mktemp -d)
chmod 700 "$run"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
export HOME=$run XDG_RUNTIME_DIR=$run XDG_CONFIG_HOME=$run/config XDG_CACHE_HOME=$run/cache XDG_DATA_HOME=$run/data
export XDG_DATA_DIRS=$QM4_DESKTOP_DATA:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions" "$XDG_CONFIG_HOME/glib-2.0/settings"
cp -r "$here/gnome/qm4-test-shell@tarnwell.com" "$XDG_DATA_HOME/gnome-shell/extensions/"
# The settings as a key file, so that no dconf service is needed.
export GSETTINGS_BACKEND=keyfile
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'KEYS'
[org/gnome/shell]
enabled-extensions=['qm4-focus@tarnwell.com', 'qm4-test-shell@tarnwell.com']
welcome-dialog-last-shown-version='999'
KEYS
bus() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$run/$1.address" 4>"$run/$1.pid"
  pids+=("$(cat "$run/$1.pid")")
}
bus system
bus session
export DBUS_SYSTEM_BUS_ADDRESS=$(cat "$run/system.address") DBUS_SESSION_BUS_ADDRESS=$(cat "$run/session.address")
"$python" -m dbusmock --system --template logind >"$run/logind.log" 2>&1 &
pids+=($!)
owner() {
  dbus-send "$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner string:"$2" >/dev/null 2>&1
}
for _ in $(seq 200); do owner --system org.freedesktop.login1 && break; sleep 0.05; done
env -u DISPLAY -u WAYLAND_DISPLAY XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
  gnome-shell --headless --wayland --no-x11 --virtual-monitor 1024x768 --wayland-display qm4-gnome \
  >"$run/shell.log" 2>&1 &
pids+=($!)
for _ in $(seq 600); do owner --session com.tarnwell.Qm4TestShell && break; sleep 0.05; done
shell() {
  gdbus call --session --dest com.tarnwell.Qm4TestShell --object-path /com/tarnwell/Qm4TestShell \
    --method "com.tarnwell.Qm4TestShell.$1" 2>/dev/null || true
}
# One window at a time, each given the focus once it is there, so that no late focus of a new window follows the
# test's own moves (the Shell starts in its overview, where new windows get no focus).
for app in qm4-config Game Editor; do
  env -u DISPLAY WAYLAND_DISPLAY=qm4-gnome QT_QPA_PLATFORM=wayland "$client" "$app" >"$run/client-$app.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 400); do
    gdbus call --session --dest com.tarnwell.Qm4TestShell --object-path /com/tarnwell/Qm4TestShell \
      --method com.tarnwell.Qm4TestShell.Focus "$app" >/dev/null 2>&1 || true
    [ "$(shell Focused)" = "('$app',)" ] && break
    sleep 0.05
  done
  if [ "$(shell Focused)" != "('$app',)" ]; then
    echo "GNOME Shell did not focus the new window $app; it lists: $(shell Windows)"
    cat "$run/shell.log"
    exit 1
  fi
done
cat >"$run/focus" <<'SCRIPT'
#!/bin/sh
gdbus call --session --dest com.tarnwell.Qm4TestShell --object-path /com/tarnwell/Qm4TestShell \
  --method com.tarnwell.Qm4TestShell.Focus "'$1'" | grep -q true
SCRIPT
chmod 755 "$run/focus"
env -u DISPLAY -u WAYLAND_DISPLAY QM4_DESKTOP=gnome QM4_FOCUS="$run/focus" "$@"
