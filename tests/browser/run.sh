#!/usr/bin/env bash
# The gallery page in a real browser: headless Chromium from the system,
# driven by playwright-core (installed from npm into the build folder).
#   tests/browser/run.sh BUILD_DIR   (BUILD_DIR holds the native unit_tests)
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work="$build/browser"
mkdir -p "$work"

"$here/npm_packages.sh" "$work"

# Fresh pages made by the real feed code (photos, a Reel, a Leonida post, an
# empty feed, a hostile hand-edited file).
rm -rf "$work/fixtures" "$work/profile"
mkdir -p "$work/fixtures"
ZK_GALLERY_FIXTURES="$work/fixtures" "$build/unit_tests" \
  --gtest_filter='GalleryPage.WritesPagesWithPicturesForTheBrowser' >"$work/fixtures.log" 2>&1 ||
  { cat "$work/fixtures.log"; exit 1; }

# The feed.json files beside the pages, read by Python's json module: the
# posts the pages show, with their pictures where the feed says they are.
python3 - "$work/fixtures" <<'PY'
import json, os, sys
root = sys.argv[1]
def load(name):
    folder = os.path.join(root, name, 'mods', 'zelkor-pictavo')
    with open(os.path.join(folder, 'feed.json'), 'rb') as f:
        raw = f.read()
    assert raw.endswith(b'}\n') and b'\r' not in raw and not raw.startswith(b'\xef\xbb\xbf'), name
    return folder, json.loads(raw.decode('utf-8'))
folder, feed = load('empty')
assert feed == {'version': 1, 'next_id': 1, 'posts': []}, feed
folder, feed = load('feed')
posts = feed['posts']
assert [(p['id'], p['profile'], p['kind']) for p in posts] == [
    (1, 'jason', 'photo'), (2, 'lucia', 'reel'), (3, 'leonida', 'photo'), (4, 'jason', 'photo')], posts
assert feed['next_id'] == 5
assert posts[3]['caption'] == "<b>Bold</b> move, it's late"
assert posts[3]['reactions'] == [{'contact': 'Lucia', 'emoji': '<3'}]
assert len(posts[1]['media_files']) >= 4
for post in posts:
    for media in post['media_files']:
        there = os.path.isfile(os.path.join(folder, *media.split('/')))
        assert there == (media != 'media/snap_4.bmp'), media
page = open(os.path.join(folder, 'gallery.html'), encoding='utf-8').read()
assert page.count('<article class="card"') == len(posts)
print('browser-test: Python reads both feed.json files to the posts the pages show')
PY

# The markup and style sheet through a real HTML checker. It needs Java,
# which scripts/setup.sh installs: a machine without it fails here rather
# than pass unchecked.
if ! command -v java >/dev/null 2>&1; then
  echo "browser-test: FAILED (no java for the HTML checker; scripts/setup.sh installs default-jre-headless)"
  exit 1
fi
java -jar "$work/node_modules/vnu-jar/build/dist/vnu.jar" --errors-only --also-check-css \
  "$work/fixtures/feed/mods/zelkor-pictavo/gallery.html" \
  "$work/fixtures/empty/mods/zelkor-pictavo/gallery.html"
echo "browser-test: the HTML checker found no errors"

export ZK_BROWSER_WORK="$work"
export ZK_BROWSER_FIXTURES="$work/fixtures"
export ZK_CHROMIUM="$(command -v chromium || command -v chromium-browser)"
export NODE_PATH="$work/node_modules"
status=0
node --test "$here/gallery.test.cjs" || status=$?
echo "browser-test: screenshots of the pages kept in $work/artifacts"
exit $status
