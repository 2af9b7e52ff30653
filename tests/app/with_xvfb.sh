#!/usr/bin/env bash
# Runs a program on an X server of its own: Xvfb takes a free display itself (-displayfd) and says which once it
# accepts clients; the server gets its own runtime folder and is ended by its PID.
#   with_xvfb.sh PROGRAM [ARGS...]
set -euo pipefail
runtime=$(mktemp -d)
chmod 0700 "$runtime"
ready=$(mktemp -u "$runtime/display.XXXXXX")
mkfifo "$ready"
XDG_RUNTIME_DIR=$runtime Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$ready" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$runtime"' EXIT
read -r number <"$ready"
DISPLAY=:$number XDG_RUNTIME_DIR=$runtime "$@"
