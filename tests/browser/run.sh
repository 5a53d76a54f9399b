#!/usr/bin/env bash
# The gallery page in a real browser: headless Chromium from the system,
# driven by playwright-core (installed from npm into the build folder).
#   tests/browser/run.sh BUILD_DIR   (BUILD_DIR holds the native unit_tests)
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work="$build/browser"
mkdir -p "$work"

if [ ! -d "$work/node_modules/playwright-core" ] || [ ! -f "$work/node_modules/vnu-jar/build/dist/vnu.jar" ]; then
  echo "browser-test: installing playwright-core and the HTML checker"
  (cd "$work" && npm install --no-audit --no-fund --silent --prefix "$work" \
    playwright-core@1.66.1 vnu-jar@26.10.12 >/dev/null)
fi

# Fresh pages made by the real feed code (photos, a Reel, a Leonida post, an
# empty feed).
rm -rf "$work/fixtures" "$work/profile"
mkdir -p "$work/fixtures"
ZK_GALLERY_FIXTURES="$work/fixtures" "$build/unit_tests" \
  --gtest_filter='GalleryPage.WritesPagesWithPicturesForTheBrowser' >"$work/fixtures.log" 2>&1 ||
  { cat "$work/fixtures.log"; exit 1; }

# The markup and style sheet through a real HTML checker (it needs Java).
if command -v java >/dev/null 2>&1; then
  java -jar "$work/node_modules/vnu-jar/build/dist/vnu.jar" --errors-only --also-check-css \
    "$work/fixtures/feed/mods/zelkor-pictavo/gallery.html" \
    "$work/fixtures/empty/mods/zelkor-pictavo/gallery.html"
  echo "browser-test: the HTML checker found no errors"
else
  echo "browser-test: no Java, the HTML checker is skipped"
fi

export ZK_BROWSER_WORK="$work"
export ZK_BROWSER_FIXTURES="$work/fixtures"
export ZK_CHROMIUM="$(command -v chromium || command -v chromium-browser)"
export NODE_PATH="$work/node_modules"
node --test "$here/gallery.test.cjs"
