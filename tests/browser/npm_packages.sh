#!/usr/bin/env bash
# The npm packages the browser and movie-player tests share, installed once
# into WORK/node_modules: playwright-core (drives the system's Chromium), the
# HTML checker, and the Flash-format player compiled to WebAssembly.
#   tests/browser/npm_packages.sh WORK
set -euo pipefail
work="$1"
mkdir -p "$work"
# Versions that run on the Node.js of Debian 12 (18) as well as on newer ones:
# playwright-core from 1.62 on refuses Node.js 18.
packages=(playwright-core@1.61.1 vnu-jar@26.10.12 @ruffle-rs/ruffle@0.6.0)
need=0
for p in "${packages[@]}"; do
  name="${p%@*}"
  version="${p##*@}"
  file="$work/node_modules/$name/package.json"
  if [ ! -f "$file" ] || ! grep -q "\"version\": \"$version\"" "$file"; then need=1; fi
done
if [ $need -eq 1 ]; then
  echo "npm packages: installing ${packages[*]}"
  if ! (cd "$work" && npm install --no-audit --no-fund --prefix "$work" "${packages[@]}") >"$work/npm.log" 2>&1; then
    echo "npm packages: FAILED (npm install, on Node.js $(node --version)):"
    tail -20 "$work/npm.log"
    exit 1
  fi
fi
