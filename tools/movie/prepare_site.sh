#!/usr/bin/env bash
# The folder the player page is served from: player.html, the npm player
# (linked from NPM_WORK/node_modules) and the test variants of the menu and
# speech movies.
#   tools/movie/prepare_site.sh SITE NPM_WORK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
site="$1"
mkdir -p "$2"
npm_work=$(cd "$2" && pwd)
"$root/tests/browser/npm_packages.sh" "$npm_work"
rm -rf "$site"
mkdir -p "$site"
cp "$here/player.html" "$site/player.html"
ln -s "$npm_work/node_modules/@ruffle-rs/ruffle" "$site/ruffle"
python3 "$root/assets/menu_movie/build_movie.py" "$site/menu_movie_test.gfx" --test-bridge
python3 "$root/assets/menu_movie/build_movie.py" "$site/speech_movie_test.gfx" --test-bridge --speech
