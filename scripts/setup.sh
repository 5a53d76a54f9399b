#!/usr/bin/env bash
# Installs, with apt-get, whatever Debian packages this project's builds and
# tests need and the machine lacks. Quiet and quick when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev make
  googletest libgtest-dev libbenchmark-dev libpng-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 wine xvfb x11-utils
  python3 chromium libxml2-utils
  haxe fonts-dejavu-core
)

missing=()
# Node.js and npm may come from outside Debian; only install them when absent.
# Debian 12's Node.js is 18: the npm packages of tests/browser/npm_packages.sh
# are chosen to run on it. npm reaches its registry over HTTPS and needs the
# certificate store, which a minimal system may lack. The HTML checker of the
# browser test needs Java.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm ca-certificates)
command -v java >/dev/null 2>&1 || packages+=(default-jre-headless)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
