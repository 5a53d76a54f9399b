#!/usr/bin/env bash
# Nothing runs static constructors in the DLL (no C runtime, no entry point):
# fail when the compiler had to emit one for a global.
set -euo pipefail
dll=$1
nm_tool=x86_64-w64-mingw32-nm
found=$("$nm_tool" "$dll" | grep -E '_GLOBAL__sub_I|_GLOBAL__sub_D' || true)
if [ -n "$found" ]; then
  echo "$dll: globals need run-time constructors or destructors:"
  echo "$found"
  exit 1
fi
echo "$dll: no static constructors"
