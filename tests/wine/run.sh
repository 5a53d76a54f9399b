#!/usr/bin/env bash
# Runs wine_tests.exe under Wine on a private X display and a fresh Wine
# prefix inside the build folder; cleans up only what it started.
#   tests/wine/run.sh BUILD_DIR [gtest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR [gtest arguments]}" && pwd)
shift
exe="$build/wine_tests.exe"
[ -f "$exe" ] || { echo "wine-test: $exe is missing (build win64 first)"; exit 1; }

work="$build/wine-run"
rm -rf "$work"
export WINE_ENV_BUILD="$build"
# shellcheck source=../../tools/wine_env.sh
. "$here/../../tools/wine_env.sh"
start=$(date +%s)
wine_env_start "$work"
echo "wine-test: prefix ready in $(( $(date +%s) - start )) s (display $DISPLAY)"

log="$work/wine_tests.log"
status=0
( cd "$build" && timeout 900 wine "$exe" "$@" ) >"$log" 2>&1 || status=$?
cat "$log"
wine_env_check_log wine-test "$log" "^wine_tests: done" \
  "no done marker: the test program did not finish; exit $status"
if [ "$status" -ne 0 ]; then
  echo "wine-test: FAILED (exit $status)"
  exit 1
fi
echo "wine-test: passed in $(( $(date +%s) - start )) s"
