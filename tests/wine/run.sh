#!/usr/bin/env bash
# Runs wine_tests.exe under Wine on a private X display and a fresh Wine
# prefix inside the build folder; cleans up only what it started.
#   tests/wine/run.sh BUILD_DIR [gtest arguments...]
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR [gtest arguments]}" && pwd)
shift
exe="$build/wine_tests.exe"
[ -f "$exe" ] || { echo "wine-test: $exe is missing (build win64 first)"; exit 1; }

work="$build/wine-run"
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
log="$work/wine_tests.log"

xvfb_pid=""
server_started=""
cleanup() {
  if [ -n "$server_started" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A free display, chosen by Xvfb itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=$(head -n1 "$work/display" | tr -d '[:space:]')
[ -n "$display" ] || { echo "wine-test: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

start=$(date +%s)
mkdir -p "$WINEPREFIX"
server_started=1
wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
wineserver -p
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wine winecfg -v win10 >/dev/null 2>&1
timeout 60 wine "$build/harness.exe" --warm-up >/dev/null 2>&1 || true
echo "wine-test: prefix ready in $(( $(date +%s) - start )) s (display :$display)"

status=0
( cd "$build" && timeout 900 wine "$exe" "$@" ) >"$log" 2>&1 || status=$?
cat "$log"
if grep -q "Unhandled" "$log"; then
  echo "wine-test: FAILED (an unhandled exception reached Wine's debugger)"
  exit 1
fi
if ! grep -q "^wine_tests: done" "$log"; then
  echo "wine-test: FAILED (no done marker: the test program did not finish; exit $status)"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "wine-test: FAILED (exit $status)"
  exit 1
fi
echo "wine-test: passed in $(( $(date +%s) - start )) s"
