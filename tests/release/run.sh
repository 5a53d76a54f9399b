#!/usr/bin/env bash
# The release package and the mod template, checked as their users meet them:
# the package's contents (check_package.py), the DLL taken out of it run in
# the harness on an empty game folder, whose fresh settings file and log must
# hold the defaults and the first line the guide states (README.txt is plain
# text of at most 78 columns), and the example mod's own scenario.
#   tests/release/run.sh WIN64_BUILD NATIVE_BUILD DIST_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
dist=$(cd "$3" && pwd)
version=$("$native/guide_tables" version)
package="$dist/zelkor-better-pictavo-$version.zip"
[ -f "$package" ] || { echo "release-test: $package is missing (make dist)"; exit 1; }

work="$build/release-run"
rm -rf "$work"
mkdir -p "$work"
status=0
python3 "$here/check_package.py" package "$package" "$build/zelkor_better_pictavo.dll" \
  "$native/guide_tables" "$work/unpacked" || status=1

export WINE_ENV_BUILD="$build"
# shellcheck source=../../tools/wine_env.sh
. "$here/../../tools/wine_env.sh"
wine_env_start "$work/wine"

# A player's first start: a game folder with an empty mods folder.
mkdir -p "$work/game/mods"
# Its console then lists its commands ("console: help: ..."), for the guide's
# table of them, and its menu shows the first page and the three pages the
# guide names by their rows ("menu: page ...").
printf '%s\n' 'frames 10' 'expect-file mods/zelkor_better_pictavo.toml' 'window open 640 480' \
  'queue console' 'frames 3' 'press Enter' 'frames 3' 'press H' 'press E' 'press L' 'press P' 'press Enter' \
  'frames 4' 'expect-log "console: help: "' 'press Escape' 'frames 3' \
  'queue menu' 'frames 3' 'press Down' 'press Down' 'press Enter' 'frames 3' 'press Escape' \
  'press Down' 'press Down' 'press Down' 'press Down' 'press Enter' 'frames 3' 'press Escape' \
  'press Down' 'press Down' 'press Down' 'press Enter' 'frames 3' 'press Escape' 'press Escape' 'frames 3' \
  'unload 0' >"$work/first-start.txt"
run_harness() {  # LABEL LOG ARGS...
  local label=$1 log=$2 code=0
  shift 2
  timeout 120 wine "$build/harness.exe" "$@" >"$log" 2>&1 || code=$?
  if [ "$code" -ne 0 ] || grep -q "Unhandled" "$log" || ! grep -q "^harness: done, 0 failed" "$log"; then
    echo "release-test: FAILED: $label (exit $code)"
    tail -40 "$log"
    return 1
  fi
  echo "release-test: ok: $label"
}
run_harness "the packaged DLL starts in the harness and writes its settings file" "$work/first-start.log" \
  --dll "$(wine_path "$work/unpacked/zelkor_better_pictavo.dll")" --game-dir "$(wine_path "$work/game")" \
  --scenario "$(wine_path "$work/first-start.txt")" || status=1
# Two starts on settings files a player got wrong, for the log lines the
# guide quotes: a value and a key name the mod does not take, two actions on
# one key, broken lines of zelkor.toml; then a path in double quotes and a key
# of zelkor.toml that gives way to the mod's file.
wrong_start() {  # NAME MOD_FILE ZELKOR_TOML
  mkdir -p "$work/$1/mods"
  printf '%b' "$2" >"$work/$1/mods/zelkor_better_pictavo.toml"
  printf '%b' "$3" >"$work/$1/zelkor.toml"
  run_harness "a start with wrong settings ($1)" "$work/$1.log" \
    --dll "$(wine_path "$work/unpacked/zelkor_better_pictavo.dll")" --game-dir "$(wine_path "$work/$1")" \
    --scenario "$(wine_path "$work/wrong-start.txt")"
}
printf 'frames 10\nunload 0\n' >"$work/wrong-start.txt"
wrong_start wrong-values \
  '[keys]\ntake_screenshot = PrintScreen\nsnap_photo = Pause\nrecord_reel = none\nclean_frame = none\n'\
'[mod]\nformat = jpeg\n' \
  '[speech]\nsize = 5\n[zelkor]\nlog_file =\n' || status=1
wrong_start wrong-path '[mod]\noutput_dir = "D:\\Shots"\n[keys]\ntake_screenshot = Pause\n' \
  '[keys]\ntake_screenshot = F10\n' || status=1
python3 "$here/check_package.py" defaults "$work/unpacked/README.txt" \
  "$work/game/mods/zelkor_better_pictavo.toml" "$work/game/zelkor.log" \
  "$work/wrong-values/zelkor.log" "$work/wrong-path/zelkor.log" || status=1

# The mod template's scenario, exactly as its guide tells to run it.
run_harness "the example mod's scenario (examples/hello/hello.scenario)" "$work/hello.log" \
  --dll "$(wine_path "$build/zelkor_hello.dll")" \
  --scenario "$(wine_path "$here/../../examples/hello/hello.scenario")" || status=1

wine_env_stop
[ "$status" -eq 0 ] && echo "release-test: passed" || echo "release-test: FAILED"
exit "$status"
