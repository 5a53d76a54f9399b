#!/usr/bin/env bash
# Pictures of a mod's menu as the game would draw it: the scenario runs in the
# harness (run_scenario.sh) with every root call of the menu movie recorded,
# then the real Flash-format player plays the calls into the menu movie in
# headless Chromium, and the stage after each call is saved as WORK/NN_*.png.
#   pictures.sh DLL SCENARIO WORK
# NODE_PATH names a node_modules folder holding playwright-core and the npm
# Flash-format player (@ruffle-rs/ruffle); ZK_CHROMIUM the browser (default:
# chromium on the PATH).
set -euo pipefail
sdk=$(cd "$(dirname "$0")/.." && pwd)
dll=$1
scenario=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
chromium=${ZK_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
modules=${NODE_PATH:-}
[ -n "$chromium" ] && [ -x "$chromium" ] || { echo "pictures: no Chromium (set ZK_CHROMIUM)"; exit 1; }
[ -n "$modules" ] && [ -d "$modules/playwright-core" ] ||
  { echo "pictures: NODE_PATH must name a node_modules folder holding playwright-core"; exit 1; }
[ -d "$modules/@ruffle-rs/ruffle" ] ||
  { echo "pictures: NODE_PATH must hold the Flash-format player, @ruffle-rs/ruffle"; exit 1; }
command -v node >/dev/null || { echo "pictures: node is missing"; exit 1; }

work="$out/run"
rm -rf "$work" "$out"/*.png
mkdir -p "$work"
# The scenario as written, then the root calls saved into the game folder.
{ cat "$scenario"; printf '\nmovie-calls-save menu_calls.json\n'; } >"$work/pictures.scenario"
bash "$sdk/tools/run_scenario.sh" "$dll" "$work/pictures.scenario" "$work" >/dev/null ||
  { echo "pictures: the scenario failed (see $work/harness.txt)"; exit 1; }
calls="$work/game/menu_calls.json"
grep -q zelkor_set "$calls" 2>/dev/null || { echo "pictures: the scenario opened no menu"; exit 1; }

site="$work/site"
mkdir -p "$site"
cp "$sdk/tools/movie/player.html" "$sdk/tools/movie/menu_movie_test.gfx" "$site/"
ln -s "$(cd "$modules/@ruffle-rs/ruffle" && pwd)" "$site/ruffle"
NODE_PATH="$modules" ZK_CHROMIUM="$chromium" node "$sdk/tools/movie/movie_pictures.cjs" "$site" "$calls" "$out" \
  >"$work/pictures.txt" 2>&1 || { cat "$work/pictures.txt"; echo "pictures: the player did not draw the menu"; exit 1; }
echo "pictures: $(grep -c '\.png$' "$work/pictures.txt") picture(s) of the menu in $out"
