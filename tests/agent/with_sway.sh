#!/usr/bin/env bash
# Runs a test program against a real sway on the headless backend, with three Wayland windows whose app_ids are
# Editor, Game and qm4-config and an Xwayland window of class Sketch. For the program: WAYLAND_DISPLAY (a path), QM4_DESKTOP=wlroots, QM4_X_APP and QM4_FOCUS, a script that focuses a window with swaymsg ("--none": an
# empty workspace). Without sway the program runs without them (its tests skip).
#   with_sway.sh CLIENT PROGRAM [ARGS...]
set -euo pipefail
client=$1
shift
if ! command -v sway >/dev/null; then
  echo "sway is not installed; the sway tests skip"
  exec env -u QM4_DESKTOP "$@"
fi
run=$(mktemp -d)
chmod 700 "$run"
printf 'output HEADLESS-1 resolution 1024x768\nxwayland enable\n' >"$run/config"
# sway refuses to run as root; then it and its clients run as nobody in a runtime folder of nobody's.
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$run"
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK HOME="$run" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as[@]}" sway -c "$run/config" >"$run/sway.log" 2>&1 &
pids+=($!)
socket=
for _ in $(seq 200); do
  socket=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n 1 || true)
  [ -n "$socket" ] && [ -e "$run/wayland-1" ] && break
  sleep 0.05
done
if [ -z "$socket" ]; then
  echo "sway did not start:"
  cat "$run/sway.log"
  exit 1
fi
export SWAYSOCK=$socket
for app in qm4-config Game Editor; do
  env -u DISPLAY HOME="$run" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=wayland-1 QT_QPA_PLATFORM=wayland \
    "${as[@]}" "$client" "$app" >"$run/client-$app.log" 2>&1 &
  pids+=($!)
done
# sway starts the X client itself, with the DISPLAY of its Xwayland; it ends with sway.
swaymsg -q "exec env QT_QPA_PLATFORM=xcb '$client' Sketch >'$run/client-Sketch.log' 2>&1"
for _ in $(seq 400); do
  tree=$(swaymsg -t get_tree)
  if grep -q '"app_id": "Editor"' <<<"$tree" && grep -q '"app_id": "Game"' <<<"$tree" &&
    grep -q '"app_id": "qm4-config"' <<<"$tree" && grep -q '"class": "Sketch"' <<<"$tree"; then
    break
  fi
  sleep 0.05
done
cat >"$run/focus" <<SCRIPT
#!/bin/sh
# focus APP: gives APP's window the focus, by app_id or X class; focus --none: an empty workspace.
export SWAYSOCK='$socket'
if [ "\$1" = --none ]; then exec swaymsg -q workspace 9; fi
swaymsg -q "[app_id=\\"\$1\\"] focus" 2>/dev/null || swaymsg -q "[class=\\"\$1\\"] focus"
SCRIPT
chmod 755 "$run/focus"
env -u DISPLAY -u SWAYSOCK WAYLAND_DISPLAY="$run/wayland-1" QM4_DESKTOP=wlroots QM4_X_APP=Sketch QM4_FOCUS="$run/focus" "$@"
