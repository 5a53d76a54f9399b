#!/usr/bin/env bash
# The SDK as a mod author meets it, away from this tree: the package is
# unpacked into an empty folder outside the tree, template/ copied to a new
# name, and `make`, `make test` (its scenario with the reload check), `make
# pictures` and `make dist` run there with a bare environment. Where the
# system allows a private mount namespace the tree's folder is hidden behind
# an empty one meanwhile, so a step that reached into the tree would fail;
# the compiler's dependency files are checked for the tree's path either way.
# Then a mod with a global that needs a constructor must fail its link with a
# line that names the object file and the global.
#   tests/sdk/run.sh DIST_DIR NATIVE_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
dist=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
version=$(sed -n 's/.*FRAMEWORK_VERSION_TEXT = "Zelkor \([^"]*\)".*/\1/p' "$root/zelkor/runtime/runtime.h")
package="$dist/zelkor-sdk-$version.zip"
[ -f "$package" ] || { echo "sdk-test: $package is missing (make sdk)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zk-sdk-XXXXXX")
case "$work/" in "$root"/*) echo "sdk-test: the work folder $work is inside the tree"; exit 1 ;; esac
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# make pictures runs the npm Flash-format player and playwright-core that the
# browser tests install, and the Chromium of scripts/setup.sh.
"$root/tests/browser/npm_packages.sh" "$native/browser" >/dev/null
chromium=$(command -v chromium || command -v chromium-browser)
cp "$package" "$work/sdk.zip"
mkdir -p "$work/node_modules" "$work/home"

# What runs in the empty folder, written there: bash reads a script as it
# goes, and the tree may be hidden meanwhile.
cat >"$work/author.sh" <<'AUTHOR'
set -euo pipefail
work=$1
cd "$work"
python3 -m zipfile -e sdk.zip .
sdk=$(echo "$work"/zelkor-sdk-*)
cp -r "$sdk/template" "$sdk/counter"
cd "$sdk/counter"
step() { echo "sdk-test: $*"; }
step "make";          make >"$work/make.txt" 2>&1 || { cat "$work/make.txt"; exit 1; }
step "make test";     make test >"$work/test.txt" 2>&1 || { cat "$work/test.txt"; exit 1; }
step "make dist";     make dist >"$work/dist.txt" 2>&1 || { cat "$work/dist.txt"; exit 1; }
step "make pictures"; make pictures >"$work/pictures.txt" 2>&1 || { cat "$work/pictures.txt"; exit 1; }
# A global with a constructor: the link stops and says which one, and where.
cp -r "$sdk/template" "$sdk/broken"
printf '#include "zelkor-rt/base/str.h"\nnamespace zelkor {\nString g_motto("hello");\n}\n' >"$sdk/broken/motto.cpp"
if make -C "$sdk/broken" >"$work/broken.txt" 2>&1; then
  echo "sdk-test: FAILED: a global with a constructor linked"
  exit 1
fi
AUTHOR

runner=(bash "$work/author.sh" "$work")
hidden="no"
if unshare --user --map-root-user --mount true 2>/dev/null; then
  # The tree's folder behind an empty one; node_modules bound in first.
  hidden="yes"
  runner=(unshare --user --map-root-user --mount bash -c \
    'mount --bind "$1" "$2/node_modules" && mount -t tmpfs tmpfs "$3" && shift 3 && exec "$@"' \
    _ "$native/browser/node_modules" "$work" "$root" bash "$work/author.sh" "$work")
else
  cp -r "$native/browser/node_modules/." "$work/node_modules/"
fi
status=0
env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" TMPDIR="$work" LANG=C.UTF-8 \
  NODE_PATH="$work/node_modules" ZK_CHROMIUM="$chromium" "${runner[@]}" || status=$?
echo "sdk-test: the tree hidden meanwhile: $hidden"
[ "$status" -eq 0 ] || { echo "sdk-test: FAILED"; exit 1; }

sdk=$(echo "$work"/zelkor-sdk-*)
mod="$sdk/counter"
fail() { echo "sdk-test: FAILED: $*"; status=1; }
grep -q "^hello.scenario: passed" "$work/test.txt" || fail "the scenario did not pass"
grep -q "ok: the host's allocator grew by 0 block(s) and 0 byte(s)" "$mod/build/test/harness.txt" ||
  fail "the reload check did not run"
if grep -l "$root" "$mod"/build/*.d >/dev/null 2>&1; then fail "a dependency file names the tree: $(grep -l "$root" "$mod"/build/*.d)"; fi
python3 "$root/tests/pe/check_pe.py" "$mod/zelkor_hello.dll" || fail "the DLL's PE layout"
# The package: the DLL, the guide and checksums that hold, read with Python's zipfile and hashlib.
python3 - "$mod/dist/zelkor_hello-1.0.0.zip" "$mod/zelkor_hello.dll" <<'PY' || fail "the mod's package"
import hashlib, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
assert names == ['zelkor_hello.dll', 'README.txt', 'SHA256SUMS.txt'], names
assert z.read('zelkor_hello.dll') == open(sys.argv[2], 'rb').read()
assert b'zelkor-hello' in z.read('README.txt')
sums = dict(reversed(line.split('  ')) for line in z.read('SHA256SUMS.txt').decode().splitlines())
for name in ('zelkor_hello.dll', 'README.txt'):
    assert sums[name] == hashlib.sha256(z.read(name)).hexdigest(), name
print('sdk-test: the package holds the DLL, README.txt and checksums that hold')
PY
pictures=$(ls "$mod"/build/pictures/*.png 2>/dev/null | wc -l)
[ "$pictures" -ge 3 ] || fail "make pictures drew $pictures picture(s)"
python3 - "$mod"/build/pictures/*.png <<'PY' || fail "a picture is not a PNG"
import struct, sys
for path in sys.argv[1:]:
    data = open(path, 'rb').read(24)
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    assert struct.unpack('>II', data[16:24])[0] > 0, path
PY
grep -q "motto.o: the global \`zelkor::g_motto\` (symbol _ZN6zelkor7g_mottoE) needs a constructor" "$work/broken.txt" ||
  { cat "$work/broken.txt"; fail "the link error of a global with a constructor"; }
[ "$status" -eq 0 ] && echo "sdk-test: passed ($pictures pictures of the menu)" || echo "sdk-test: FAILED"
exit "$status"
