#!/usr/bin/env bash
# Runs wine_bench.exe (timings of the mod DLL inside the harness) under Wine
# on a private X display and a fresh Wine prefix inside the build folder, and
# prints its figures. Figures are reported, never judged; the run fails only
# when the benchmark could not do its work.
#   bench/wine_bench.sh WIN64_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: wine_bench.sh WIN64_BUILD_DIR}" && pwd)
exe="$build/wine_bench.exe"
[ -f "$exe" ] || { echo "wine-bench: $exe is missing (build win64 first)"; exit 1; }

work="$build/wine-bench"
rm -rf "$work"
export WINE_ENV_BUILD="$build"
# shellcheck source=../tools/wine_env.sh
. "$here/../tools/wine_env.sh"
echo "== wine_bench (Wine $(wine --version 2>/dev/null | sed 's/^wine-//'), 1920x1080 display)"
wine_env_start "$work"

log="$work/wine_bench.log"
status=0
( cd "$build" && timeout 600 wine "$exe" ) >"$log" 2>&1 || status=$?
grep -v '^wine_bench: done' "$log" || true
wine_env_check_log wine-bench "$log" "^wine_bench: done (all figures measured)" \
  "the benchmark did not finish its work; exit $status"
