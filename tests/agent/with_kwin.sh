#!/usr/bin/env bash
# Runs a test program against a real kwin_wayland (--virtual, with Xwayland) on a private session bus, with three
# Wayland windows whose app_ids are Editor, Game and qm4-config and an X window of class Sketch. For the program:
# DBUS_SESSION_BUS_ADDRESS, XDG_DATA_DIRS with the shipped KWin script (QM4_DESKTOP_DATA), QM4_DESKTOP=kwin,
# QM4_X_APP and QM4_FOCUS, which moves the focus with a KWin script loaded through /Scripting. Without KWin the
# program runs without them (its tests skip).
#   with_kwin.sh CLIENT PROGRAM [ARGS...]
set -euo pipefail
client=$1
shift
if ! command -v kwin_wayland >/dev/null || ! command -v dbus-daemon >/dev/null; then
  echo "kwin_wayland is not installed; its tests skip"
  exec env -u QM4_DESKTOP "$@"
fi
run=$(mktemp -d)
chmod 700 "$run"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
export HOME=$run XDG_RUNTIME_DIR=$run XDG_CONFIG_HOME=$run/config XDG_CACHE_HOME=$run/cache
export XDG_DATA_DIRS=$QM4_DESKTOP_DATA:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$run/address" 4>"$run/bus.pid"
pids+=("$(cat "$run/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS=$(cat "$run/address")
# The binary carries a file capability that some sandboxes refuse to execute; a copy has none.
cp "$(command -v kwin_wayland)" "$run/kwin_wayland"
# KWin starts this once it is up, with the DISPLAY of its Xwayland.
cat >"$run/session" <<SCRIPT
#!/bin/sh
for app in qm4-config Game Editor; do
  QT_QPA_PLATFORM=wayland "$client" "\$app" >"$run/client-\$app.log" 2>&1 &
done
QT_QPA_PLATFORM=xcb "$client" Sketch >"$run/client-Sketch.log" 2>&1 &
: >"$run/started"
wait
SCRIPT
chmod 755 "$run/session"
env -u DISPLAY -u WAYLAND_DISPLAY QT_LOGGING_RULES='kwin_scripting=true' \
  "$run/kwin_wayland" --virtual --xwayland --socket qm4-kwin --width 1024 --height 768 "$run/session" \
  >"$run/kwin.log" 2>&1 &
pids+=($!)

# Runs a KWin script file once, through KWin's own scripting interface.
cat >"$run/run-script" <<'SCRIPT'
#!/bin/sh
send() { dbus-send --session --print-reply --dest=org.kde.KWin /Scripting "org.kde.kwin.Scripting.$@" >/dev/null; }
send unloadScript string:qm4-test 2>/dev/null
send loadScript string:"$1" string:qm4-test && send start
SCRIPT
chmod 755 "$run/run-script"

# The test's hand on the focus: activates the window of a resource class, or minimizes every window (--none).
cat >"$run/focus" <<SCRIPT
#!/bin/sh
cat >"$run/focus.js" <<JS
var want = "\$1".toLowerCase();
function text(value) {
    if (value instanceof ArrayBuffer)
        return String.fromCharCode.apply(null, new Uint8Array(value));
    return String(value || "");
}
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
var done = false;
for (var i = 0; i < list.length; ++i) {
    var w = list[i];
    if (want === "--none") {
        w.minimized = true;
        done = true;
    } else if (text(w.resourceClass).toLowerCase() === want) {
        if (workspace.activeWindow !== undefined)
            workspace.activeWindow = w;
        else
            workspace.activeClient = w;
        done = true;
    }
}
print("qm4-focus " + want + " " + done);
JS
exec "$run/run-script" "$run/focus.js"
SCRIPT
chmod 755 "$run/focus"

# Ready: KWin has started the session, and its window list holds the four windows.
cat >"$run/list.js" <<'JS'
function text(value) {
    if (value instanceof ArrayBuffer)
        return String.fromCharCode.apply(null, new Uint8Array(value));
    return String(value || "");
}
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
var names = [];
for (var i = 0; i < list.length; ++i)
    names.push(text(list[i].resourceClass).toLowerCase());
print("qm4-windows " + names.sort().join(","));
JS
ready=
for _ in $(seq 300); do
  if [ -e "$run/started" ] && "$run/run-script" "$run/list.js" 2>/dev/null; then
    if grep -q 'qm4-windows .*editor,game,qm4-config,sketch' "$run/kwin.log"; then
      ready=1
      break
    fi
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "KWin did not show the four windows:"
  cat "$run/kwin.log"
  exit 1
fi
env -u DISPLAY -u WAYLAND_DISPLAY QM4_DESKTOP=kwin QM4_X_APP=Sketch QM4_FOCUS="$run/focus" "$@"
