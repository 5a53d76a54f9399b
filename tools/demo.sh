#!/usr/bin/env bash
# The demo: the real mod DLL in the harness under Wine, with a game window,
# the screenshot hotkey pressed twice (and the Pictavo keys, and the clean
# frame on and off), then the log,
# the files written and the notices shown; then the menu opened and walked,
# and pictures of what the real menu movie draws from the root calls the DLL
# made (menu/*.png). Everything stays in one folder.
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
print "clean frame: on (NumpadDecimal), the game's weather over it, set again by the mod, then off"
press NumpadDecimal
expect-notice "Clean frame on: Depth of field + vignette"
expect-modifier zelkor_ndv_both 1.0
timecycle save-file timecycle_loaded.xml
timecycle show
timecycle replace weather_rain
timecycle show
wait 5100
expect-modifier zelkor_ndv_both
timecycle show
press NumpadDecimal
expect-notice "Clean frame off: game default"
expect-modifier none
timecycle show
print "mod.format = bmp, a fresh copy of the mod, the screenshot hotkey once"
write-file mods/zelkor_better_pictavo.toml "$settings_bmp"
reload
notice-box on
player on
frames 30
press Pause
wait 300
unload 0
expect-timecycle-files 0 1
SCENARIO

status=0
wine "$build/harness.exe" --dll "$(wine_path "$build/zelkor_better_pictavo.dll")" \
  --game-dir "$(wine_path "$out/game")" --scenario "$(wine_path "$out/scenario.txt")" \
  --summary --echo >"$out/harness.txt" 2>&1 || status=$?

# The menu: opened, walked and closed in the harness, with every root call the
# DLL made of the menu movie saved; the real player draws them afterwards. The
# mod's own menu when it opens, else the test mod's (the mod's pages are not
# there yet).
menu_mod="$build/zelkor_better_pictavo.dll"
printf 'frames 5\nqueue menu\nframes 3\nmovie-calls-save menu_calls.json\nunload\n' >"$out/menu_probe.txt"
wine "$build/harness.exe" --dll "$(wine_path "$menu_mod")" --game-dir "$(wine_path "$out/menu-probe")" \
  --scenario "$(wine_path "$out/menu_probe.txt")" >"$out/menu_probe_run.txt" 2>&1 || true
if ! grep -q zelkor_set "$out/menu-probe/menu_calls.json" 2>/dev/null; then
  menu_mod="$build/zelkor_testmod.dll"
fi
cat >"$out/menu_scenario.txt" <<'SCENARIO'
window open 1280 720
notice-box on
frames 10
queue menu
frames 3
press Down
press Enter
press Down
press Enter
press Right
press Escape
press Down
press Enter
press A
press P
frames 3
press Escape
press Up
press Up
press Up
press Enter
frames 3
press Escape
frames 5
movie-calls-save menu_calls.json
unload 0
SCENARIO
menu_status=0
wine "$build/harness.exe" --dll "$(wine_path "$menu_mod")" --game-dir "$(wine_path "$out/menu-game")" \
  --scenario "$(wine_path "$out/menu_scenario.txt")" --echo >"$out/menu_harness.txt" 2>&1 || menu_status=$?
wine_env_stop
rm -rf "$out/wine/prefix"

echo
echo "=== harness run (exit $status) ==="
grep -v -e '^harness:   ok' -e '^zelkor: ' "$out/harness.txt" | sed -n '1,/^harness: game folder: /p' | sed '$d'
echo
echo "=== log ==="
# The log file starts afresh at each load of the mod; the lines of the loads
# before the last are shown from their copy on the debugger output.
loads=$(grep -c '^zelkor: Zelkor .* running ' "$out/harness.txt" || true)
if [ "${loads:-0}" -gt 1 ]; then
  echo "--- the earlier loads (debugger copy)"
  awk -v last="$loads" '/^zelkor: Zelkor .* running /{n++} n<last && /^zelkor: /{sub(/^zelkor: /, ""); print}' \
    "$out/harness.txt"
fi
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
# Decoded with Python's zlib and struct, not with anything of ours: every
# PNG's checksums hold, and its pixels equal the BMP's (the window did not
# change between the presses).
if ! python3 - "$out/game/shots" <<'PY'
import glob, os, struct, sys, zlib
folder = sys.argv[1]
def png_rgb(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
    at, idat, size = 8, b'', None
    while at < len(data):
        n, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        crc, = struct.unpack('>I', data[at + 8 + n:at + 12 + n])
        assert zlib.crc32(kind + body) == crc, 'CRC of ' + kind.decode()
        if kind == b'IHDR': size = struct.unpack('>II', body[:8])
        if kind == b'IDAT': idat += body
        at += 12 + n
    w, h = size
    raw = zlib.decompress(idat)
    rows = [raw[y * (1 + 3 * w) + 1:(y + 1) * (1 + 3 * w)] for y in range(h)]
    return w, h, b''.join(rows)
def bmp_rgb(path):
    data = open(path, 'rb').read()
    off, = struct.unpack('<I', data[10:14])
    w, h = struct.unpack('<ii', data[18:26])
    stride = (3 * w + 3) // 4 * 4
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = data[off + y * stride:off + y * stride + 3 * w]
        for x in range(w):
            b, g, r = row[3 * x:3 * x + 3]
            out += bytes((r, g, b))
    return w, h, bytes(out)
bmps = [bmp_rgb(p) for p in sorted(glob.glob(os.path.join(folder, '*.bmp')))]
for path in sorted(glob.glob(os.path.join(folder, '*.png'))):
    w, h, rgb = png_rgb(path)
    same = bool(bmps) and bmps[0] == (w, h, rgb)
    print(f'{os.path.basename(path)}: decodes with zlib to {w}x{h}, '
          f'{"the same pixels as the BMP" if same else "pixels differ from the BMP"}')
PY
then
  echo "demo: a PNG did not decode"
  status=1
fi
echo
echo "=== clean frame ==="
grep -e '^harness:   timecycle: ' -e '^harness:   ok: modifier ' -e 'FAILED: modifier' "$out/harness.txt" \
  | sed 's/^harness:   //' || true
# The file the fake game read from the mod's memory (the mod writes none),
# read by xmllint and Python's XML reader.
loaded="$out/game/timecycle_loaded.xml"
if [ -f "$loaded" ] && xmllint --noout "$loaded" && python3 "$here/../tests/tools/check_clean_frame_xml.py" "$loaded"; then
  echo "  (xmllint reads it as well-formed XML)"
else
  echo "demo: the clean frame's file did not read as its three modifiers"
  status=1
fi
echo
echo "=== Pictavo feed ==="
feed_dir="$out/game/mods/zelkor-pictavo"
for f in "$feed_dir"/media/*; do
  [ -f "$f" ] || continue
  printf 'media/%s  %s bytes\n' "${f##*/}" "$(stat -c %s "$f")"
done
# feed.json read by Python's json module, each post with its pictures checked
# on disk.
python3 - "$feed_dir" <<'PY' || status=1
import json, os, sys
folder = sys.argv[1]
path = os.path.join(folder, 'feed.json')
if not os.path.isfile(path):
    print('(no feed.json)')
    sys.exit(1)
feed = json.load(open(path, encoding='utf-8'))
print(f'feed.json: {len(feed["posts"])} posts, next_id {feed["next_id"]} (read with Python\'s json)')
for post in feed['posts']:
    missing = [m for m in post['media_files'] if not os.path.isfile(os.path.join(folder, *m.split('/')))]
    print(f'  #{post["id"]} {post["profile"]} {post["kind"]}: "{post["caption"]}", {post["clock"]}, '
          f'{post["likes"]} likes, {len(post["media_files"])} picture(s)'
          + (f', MISSING {missing}' if missing else ''))
kinds = {post['kind'] for post in feed['posts']}
if kinds != {'photo', 'reel'}:
    print('demo: expected a photo and a Reel in the feed')
    sys.exit(1)
PY
gallery="$feed_dir/gallery.html"
if [ -f "$gallery" ]; then
  echo "gallery page: $gallery"
  echo "  open it in a browser, for example: chromium --new-window 'file://$gallery'"
else
  echo "gallery page: (not written)"
  status=1
fi
echo
echo "=== the menu, drawn by the real player from the calls the DLL made ($(basename "$menu_mod")) ==="
grep -e '^zelkor: menu' "$out/menu_harness.txt" | sed 's/^zelkor: //' || true
calls="$out/menu-game/menu_calls.json"
if [ "$menu_status" -ne 0 ] || ! grep -q zelkor_set "$calls" 2>/dev/null; then
  echo "demo: the menu run made no root calls (exit $menu_status)"
  status=1
else
  "$here/movie/prepare_site.sh" "$out/menu-site" "$build/browser" >/dev/null
  if NODE_PATH="$build/browser/node_modules" ZK_CHROMIUM="$(command -v chromium || command -v chromium-browser)" \
      node "$here/movie/movie_pictures.cjs" "$out/menu-site" "$calls" "$out/menu" >"$out/menu_pictures.txt" 2>&1; then
    echo "$(grep -c . "$out/menu_pictures.txt") pictures, one per call, in $out/menu:"
    sed "s|^$out/menu/|  |" "$out/menu_pictures.txt"
  else
    cat "$out/menu_pictures.txt"
    echo "demo: the player did not draw the menu"
    status=1
  fi
fi
echo
echo "demo: everything is in $out (game folder: $out/game)"
exit "$status"
