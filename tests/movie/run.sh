#!/usr/bin/env bash
# The menu and speech movies: the file checks, then each movie in a real Flash-format
# player (the npm player in the system's headless Chromium, driven by
# playwright-core, packages shared with the browser test).
#   tests/movie/run.sh BUILD_DIR [RECORDED_CALLS.json]
# BUILD_DIR holds movie/menu_movie.gfx and movie/speech_movie.gfx (any build
# that embeds them); RECORDED_CALLS are root calls the harness recorded from
# the real library (with image_scenes.json beside them: the pictures shown
# beside the menu, and speech_calls.json and speech_long_calls.json: the
# speech movie's calls), played
# into the movies as well. Screenshots: BUILD_DIR/movie-player/artifacts.
set -euo pipefail
build=$(cd "$1" && pwd)
replay="${2:-}"
if [ -n "$replay" ] && [ ! -f "$replay" ]; then
  echo "movie-test: $replay is missing (the Wine tests write it)" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work="$build/movie-player"

python3 "$here/movie_file_test.py" "$build/movie/menu_movie.gfx"
python3 "$here/movie_file_test.py" "$build/movie/speech_movie.gfx" --speech

npm_work="$build/browser"
rm -rf "$work/artifacts"
"$root/tools/movie/prepare_site.sh" "$work/site" "$npm_work"

export ZK_MOVIE_WORK="$work"
export ZK_MOVIE_TOOLS="$root/tools/movie"
export ZK_CHROMIUM="$(command -v chromium || command -v chromium-browser)"
export NODE_PATH="$npm_work/node_modules"
if [ -n "$replay" ]; then
  export ZK_MOVIE_REPLAY="$(cd "$(dirname "$replay")" && pwd)/$(basename "$replay")"
  # The pictures the same Wine tests recorded beside the menu.
  export ZK_IMAGE_SCENES="$(dirname "$ZK_MOVIE_REPLAY")/image_scenes.json"
  if [ ! -f "$ZK_IMAGE_SCENES" ]; then
    echo "movie-test: $ZK_IMAGE_SCENES is missing (the Wine tests write it)" >&2
    exit 1
  fi
  speech_replay="$(dirname "$ZK_MOVIE_REPLAY")/speech_calls.json"
  if [ -f "$speech_replay" ]; then export ZK_SPEECH_REPLAY="$speech_replay"; fi
  long_replay="$(dirname "$ZK_MOVIE_REPLAY")/speech_long_calls.json"
  if [ -f "$long_replay" ]; then export ZK_SPEECH_LONG_REPLAY="$long_replay"; fi
fi
status=0
node --test "$here/player.test.cjs" "$here/images.test.cjs" "$here/speech_player.test.cjs" || status=$?
echo "movie-test: screenshots kept in $work/artifacts"
exit $status
