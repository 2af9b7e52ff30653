#!/usr/bin/env bash
# Runs a test program against a real phoc (wlroots) on the headless backend, with three Wayland windows whose app_ids
# are Editor, Game and qm4-config. For the program: WAYLAND_DISPLAY (a path), QM4_DESKTOP=wlroots and QM4_FOCUS,
# which moves the focus through the compositor's foreign-toplevel list (QM4_TOPLEVEL_FOCUS, as a task bar does).
# Without phoc the program runs without them (its tests skip). No X window: phoc 0.24 on the headless backend ends
# with SIGSEGV when an X client maps a window on its Xwayland. (Xwayland stays on in its settings: without it, phoc
# 0.24 offers no seat and no foreign-toplevel list here.)
#   with_phoc.sh CLIENT PROGRAM [ARGS...]
set -euo pipefail
client=$1
shift
if ! command -v phoc >/dev/null; then
  echo "phoc is not installed; its tests skip"
  exec env -u QM4_DESKTOP "$@"
fi
run=$(mktemp -d)
chmod 700 "$run"
printf '[core]\nxwayland=true\n' >"$run/phoc.ini"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
(cd "$run" && exec env -u DISPLAY -u WAYLAND_DISPLAY HOME="$run" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman phoc -C "$run/phoc.ini" >"$run/phoc.log" 2>&1) &
pids+=($!)
export WAYLAND_DISPLAY=$run/wayland-0
# Up once its foreign-toplevel list answers.
for _ in $(seq 400); do
  XDG_RUNTIME_DIR=$run "$QM4_TOPLEVEL_FOCUS" --list >/dev/null 2>&1 && break
  sleep 0.05
done
for app in qm4-config Game Editor; do
  XDG_RUNTIME_DIR=$run QT_QPA_PLATFORM=wayland "$client" "$app" >"$run/client-$app.log" 2>&1 &
  pids+=($!)
done
list=
for _ in $(seq 400); do
  list=$(XDG_RUNTIME_DIR=$run "$QM4_TOPLEVEL_FOCUS" --list 2>/dev/null || true)
  [ "$(grep -c -x -E 'Editor|Game|qm4-config' <<<"$list")" -eq 3 ] && break
  sleep 0.05
done
if [ "$(grep -c -x -E 'Editor|Game|qm4-config' <<<"$list")" -ne 3 ]; then
  echo "phoc did not show the three windows; it lists: ${list:-nothing}"
  cat "$run"/client-*.log
  cat "$run/phoc.log"
  exit 1
fi
printf '#!/bin/sh\nexec "%s" "$1"\n' "$QM4_TOPLEVEL_FOCUS" >"$run/focus"
chmod 755 "$run/focus"
env -u DISPLAY QM4_DESKTOP=wlroots QM4_FOCUS="$run/focus" "$@"
