#!/usr/bin/env bash
# The demo: the real mod DLL in the harness under Wine, with a game window,
# the screenshot hotkey pressed twice (and the Pictavo keys), then the log,
# the files written and the notices shown. Everything stays in one folder.
#   tools/demo.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: demo.sh BUILD_DIR}" && pwd)
for f in harness.exe zelkor_better_pictavo.dll; do
  [ -f "$build/$f" ] || { echo "demo: $build/$f is missing (build win64 first)"; exit 1; }
done

out="$build/demo"
rm -rf "$out"
mkdir -p "$out"
export WINE_ENV_BUILD="$build"
# shellcheck source=wine_env.sh
. "$here/wine_env.sh"
echo "demo: starting a virtual display and a fresh Wine prefix"
wine_env_start "$out/wine"

# Screenshots go to a folder of the demo's game folder (not the user's
# Pictures folder inside a prefix that is thrown away afterwards).
shots="$(wine_path "$out/game")\\shots"
shots="${shots//\\/\\\\}"  # backslashes doubled inside a quoted scenario word
settings_png="[mod]\\noutput_dir = '$shots'\\n"
settings_bmp="[mod]\\noutput_dir = '$shots'\\nformat = bmp\\n"
cat >"$out/scenario.txt" <<SCENARIO
# The game is up: a window, the notice box, a player (Lucia) at 21:30.
write-file mods/zelkor_better_pictavo.toml "$settings_png"
window open 1280 720
notice-box on
player on
player-model lucia
player-position 120.5 -842.25 31.0
player-facing 0.0 1.0
clock-time 21 30
frames 30
print "screenshot hotkey, twice"
press Pause
wait 300
press Pause
wait 300
print "Pictavo: a photo, then a short Reel"
press X
wait 300
press NumpadMultiply
wait 1500
press NumpadMultiply
wait 600
print "mod.format = bmp, a fresh copy of the mod, the screenshot hotkey once"
write-file mods/zelkor_better_pictavo.toml "$settings_bmp"
reload
notice-box on
player on
frames 30
press Pause
wait 300
unload 0
SCENARIO

status=0
wine "$build/harness.exe" --dll "$(wine_path "$build/zelkor_better_pictavo.dll")" \
  --game-dir "$(wine_path "$out/game")" --scenario "$(wine_path "$out/scenario.txt")" \
  --summary --echo >"$out/harness.txt" 2>&1 || status=$?
wine_env_stop
rm -rf "$out/wine/prefix"

echo
echo "=== harness run (exit $status) ==="
grep -v -e '^harness:   ok' -e '^zelkor: ' "$out/harness.txt" | sed -n '1,/^harness: game folder: /p' | sed '$d'
echo
echo "=== log ==="
found_log=""
for log in "$out/game/zelkor.log" "$out/game"/mods/*.log "$out/game"/zelkor-*.log; do
  [ -f "$log" ] || continue
  found_log=1
  echo "--- ${log#"$out/"}"
  cat "$log" | tr -d '\r'
done
if [ -z "$found_log" ]; then
  echo "(no log file; the debugger lines:)"
  grep '^zelkor: ' "$out/harness.txt" || echo "(none)"
fi
echo
echo "=== notices shown, sounds played, files written ==="
sed -n '/^harness: notices shown:/,$p' "$out/harness.txt"
echo
echo "=== the settings file ==="
tr -d '\r' <"$out/game/mods/zelkor_better_pictavo.toml" 2>/dev/null || echo "(none)"
echo
echo "=== screenshots ==="
for f in "$out/game/shots"/*; do
  [ -f "$f" ] || continue
  printf '%s  %s bytes\n' "${f##*/}" "$(stat -c %s "$f")"
done
echo
echo "demo: everything is in $out (game folder: $out/game)"
exit "$status"
