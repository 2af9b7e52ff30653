#!/bin/sh
# expect_refusal.sh PROGRAM PATTERN: passes when `PROGRAM --version` is refused, with exit status 1 and the line
# "qm4-config: PATTERN; reinstall qm4-config" (PATTERN an extended regular expression).
out=$("$1" --version 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 1 ] || { echo "exit status $status, not 1"; exit 1; }
printf '%s\n' "$out" | grep -Eq "^qm4-config: $2; reinstall qm4-config\$" || { echo "no such refusal: $2"; exit 1; }
