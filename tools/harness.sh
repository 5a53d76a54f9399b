#!/usr/bin/env bash
# Runs harness.exe by hand: a private X display and a fresh Wine prefix are
# set up (about 10 s), the harness runs with the arguments given, and its
# exit code is this script's. Linux paths after --dll, --scenario,
# --game-dir and --config are handed to Wine as Wine paths. Without --dll
# the mod's DLL of the build is loaded.
#   tools/harness.sh [harness options]          (make win64 first)
#   HARNESS_BUILD=DIR tools/harness.sh ...      another build folder (default build/win64)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${HARNESS_BUILD:-$here/../build/win64}" 2>/dev/null && pwd) ||
  { echo "harness.sh: no build folder ${HARNESS_BUILD:-build/win64} (run make win64 first)"; exit 2; }
[ -f "$build/harness.exe" ] || { echo "harness.sh: $build/harness.exe is missing (run make win64 first)"; exit 2; }

export WINE_ENV_BUILD="$build"
# shellcheck source=wine_env.sh
. "$here/wine_env.sh"

args=()
have_dll=""
while [ $# -gt 0 ]; do
  case "$1" in
    --dll|--scenario|--game-dir|--config)
      [ "$1" = --dll ] && have_dll=1
      [ $# -ge 2 ] || { echo "harness.sh: $1 needs a value"; exit 2; }
      value=$2
      case "$value" in
        [A-Za-z]:*) ;;                               # already a Wine path
        *) value=$(wine_path "$(realpath -m "$value")") ;;
      esac
      args+=("$1" "$value"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
[ -n "$have_dll" ] || args=(--dll "$(wine_path "$build/zelkor_better_pictavo.dll")" "${args[@]}")

work="$build/harness-run"
rm -rf "$work"
wine_env_start "$work"
status=0
wine "$build/harness.exe" "${args[@]}" || status=$?
exit "$status"
