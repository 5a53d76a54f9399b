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
# The clean frame's test leaves the modifier file the fake game read from the
# mod's memory here, for XML readers we did not write.
handed="$build/clean_frame_handed.xml"
rm -f "$handed"
status=0
( cd "$build" && timeout 900 wine "$exe" "$@" ) >"$log" 2>&1 || status=$?
cat "$log"
wine_env_check_log wine-test "$log" "^wine_tests: done" \
  "no done marker: the test program did not finish; exit $status"
if [ "$status" -ne 0 ]; then
  echo "wine-test: FAILED (exit $status)"
  exit 1
fi
if [ -f "$handed" ]; then
  xmllint --noout "$handed" || { echo "wine-test: xmllint rejects the clean frame's file"; exit 1; }
  python3 "$here/../tools/check_clean_frame_xml.py" "$handed" || exit 1
elif [ "$#" -eq 0 ]; then
  echo "wine-test: FAILED: the clean frame's test left no file for the XML readers"
  exit 1
fi
echo "wine-test: passed in $(( $(date +%s) - start )) s"
