#!/usr/bin/env bash
# A mod's scenario in the SDK's harness under Wine: a private X display and a
# fresh Wine prefix under WORK, the harness with its fake XInput, the mod's
# DLL and a fresh game folder (WORK/game). Passes when every expectation held.
#   run_scenario.sh DLL SCENARIO WORK [harness options...]
set -euo pipefail
sdk=$(cd "$(dirname "$0")/.." && pwd)
dll=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scenario=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
mkdir -p "$3"
work=$(cd "$3" && pwd)
shift 3
for tool in wine wineserver Xvfb xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "run_scenario: $tool is missing (Wine, Xvfb and x11-utils are needed)"; exit 1; }
done
rm -rf "$work/game" "$work/wine"
mkdir -p "$work/game"
export WINE_ENV_BUILD="$sdk/bin"
# shellcheck source=wine_env.sh
. "$sdk/tools/wine_env.sh"
wine_env_start "$work/wine"
log="$work/harness.txt"
code=0
timeout 300 wine "$sdk/bin/harness.exe" --dll "$(wine_path "$dll")" --scenario "$(wine_path "$scenario")" \
  --game-dir "$(wine_path "$work/game")" "$@" >"$log" 2>&1 || code=$?
wine_env_stop
grep -v -e '^harness:   ok: ' -e '^zelkor: ' "$log" || true
if [ "$code" -ne 0 ] || grep -q "Unhandled" "$log" || ! grep -q "^harness: done, 0 failed" "$log"; then
  echo "$(basename "$scenario"): FAILED (harness exit $code; its whole output: $log)"
  exit 1
fi
echo "$(basename "$scenario"): passed"
