#!/usr/bin/env bash
# Runs a test program on a private session bus with python3-dbusmock's notification daemon, and names the daemon's
# call log in QM4_NOTIFY_LOG.
#   with_notification_daemon.sh PYTHON PROGRAM [ARGS...]
set -euo pipefail
if [ -z "${QM4_NOTIFY_INNER:-}" ]; then
  exec env QM4_NOTIFY_INNER=1 dbus-run-session -- "$0" "$@"
fi
python=$1
shift
log=$(mktemp)
"$python" -m dbusmock --template notification_daemon -l "$log" &
mock=$!
trap 'kill "$mock" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner string:org.freedesktop.Notifications >/dev/null 2>&1 && break
  sleep 0.05
done
QM4_NOTIFY_LOG=$log "$@"
