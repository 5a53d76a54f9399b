#!/usr/bin/env bash
# The menu movie: the file checks, then the movie in a real Flash-format
# player (the npm player in the system's headless Chromium, driven by
# playwright-core, packages shared with the browser test).
#   tests/movie/run.sh BUILD_DIR [RECORDED_CALLS.json]
# BUILD_DIR holds movie/menu_movie.gfx (any build that embeds the movie);
# RECORDED_CALLS are root calls the harness recorded from the real library,
# played into the movie as well. Screenshots: BUILD_DIR/movie-player/artifacts.
set -euo pipefail
build=$(cd "$1" && pwd)
replay="${2:-}"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work="$build/movie-player"

python3 "$here/movie_file_test.py" "$build/movie/menu_movie.gfx"

npm_work="$build/browser"
"$root/tests/browser/npm_packages.sh" "$npm_work"
rm -rf "$work/site" "$work/artifacts"
mkdir -p "$work/site"
cp "$here/player.html" "$work/site/player.html"
ln -s "$npm_work/node_modules/@ruffle-rs/ruffle" "$work/site/ruffle"
python3 "$root/assets/menu_movie/build_movie.py" "$work/site/menu_movie_test.gfx" --test-bridge

export ZK_MOVIE_WORK="$work"
export ZK_CHROMIUM="$(command -v chromium || command -v chromium-browser)"
export NODE_PATH="$npm_work/node_modules"
if [ -n "$replay" ]; then export ZK_MOVIE_REPLAY="$(cd "$(dirname "$replay")" && pwd)/$(basename "$replay")"; fi
status=0
node --test "$here/player.test.cjs" || status=$?
echo "movie-test: screenshots kept in $work/artifacts"
exit $status
