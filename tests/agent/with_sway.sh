#!/usr/bin/env bash
# Runs a test program against a real sway on the headless backend, with three windows whose app_ids are Editor,
# Game and qm4-config, and SWAYSOCK set. Without sway the program runs without SWAYSOCK (its tests skip).
#   with_sway.sh CLIENT PROGRAM [ARGS...]
set -euo pipefail
client=$1
shift
if ! command -v sway >/dev/null; then
  echo "sway is not installed; the sway tests skip"
  exec env -u SWAYSOCK "$@"
fi
run=$(mktemp -d)
chmod 700 "$run"
printf 'output HEADLESS-1 resolution 1024x768\nxwayland disable\n' >"$run/config"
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
for _ in $(seq 200); do
  tree=$(swaymsg -t get_tree)
  if grep -q '"app_id": "Editor"' <<<"$tree" && grep -q '"app_id": "Game"' <<<"$tree" &&
    grep -q '"app_id": "qm4-config"' <<<"$tree"; then
    break
  fi
  sleep 0.05
done
env -u DISPLAY -u WAYLAND_DISPLAY "$@"
