#!/bin/sh
# qm4-config's command line without a display, as its manual page describes it: each case gives the arguments, the
# exit status and a pattern its output (stdout and stderr) must match. Qt's own options pass the judgement; a wrong
# option or a stray argument ends the run with status 1 before Qt's platform would start (which would abort, 134), and
# so does a start with no display at all.
#   program_options.sh QM4_CONFIG VERSION
program=$1
version=$2
dir=$(mktemp -d)
chmod 700 "$dir"
trap 'rm -rf "$dir"' EXIT
failures=0

check() {
  want_status=$1
  pattern=$2
  shift 2
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$dir" "$program" "$@" >"$dir/out" 2>&1 ||
    status=$?
  if [ "$status" -ne "$want_status" ] || ! grep -Eq -- "$pattern" "$dir/out"; then
    echo "FAIL: qm4-config $*: status $status (want $want_status), output:"
    sed 's/^/  /' "$dir/out"
    failures=$((failures + 1))
  else
    echo "ok: qm4-config $* -> $status"
  fi
}

check 0 "^qm4-config $version\$" --version
check 0 "^qm4-config $version\$" -v
check 0 '--version' --help
check 0 '--version' -h
check 0 "^qm4-config $version\$" -platform offscreen -reverse --version
check 0 "^qm4-config $version\$" -style=fusion --version
check 1 "qm4-config: Unknown option 'bogus'" --bogus
check 1 "qm4-config: Unknown option 'bogus'" -platform offscreen --bogus
check 1 "qm4-config: unexpected argument 'extra'" extra
check 1 "qm4-config: Missing value after '-platform'" -platform
check 1 "qm4-config: no display to show the window on"
[ "$failures" -eq 0 ]
