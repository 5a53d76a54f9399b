# Sourced by tests/wine/run.sh, bench/wine_bench.sh and tools/demo.sh: a private X display and a
# fresh Wine prefix under a work folder, torn down on exit. Only the
# processes started here are stopped: Xvfb by its pid, and the Wine server
# of this prefix (which ends the prefix's own processes).
#   wine_env_start WORK_DIR    sets DISPLAY and WINEPREFIX; needs harness.exe in $WINE_ENV_BUILD
#   wine_env_check_log LABEL LOG DONE_PATTERN WHY_NOT_DONE
#                              exits 1 when a program's log shows a crash or lacks its done line

wine_env_xvfb_pid=""
wine_env_server=""

wine_env_stop() {
  if [ -n "$wine_env_server" ]; then wineserver -k >/dev/null 2>&1 || true; wine_env_server=""; fi
  if [ -n "$wine_env_xvfb_pid" ]; then
    kill "$wine_env_xvfb_pid" 2>/dev/null || true
    wait "$wine_env_xvfb_pid" 2>/dev/null || true
    wine_env_xvfb_pid=""
  fi
}

wine_env_start() {
  local work=$1
  mkdir -p "$work"
  export WINEPREFIX="$work/prefix"
  export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;xinput1_4=n,b"
  trap wine_env_stop EXIT

  # Xvfb picks a free display itself and writes its number.
  rm -f "$work/display"
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  wine_env_xvfb_pid=$!
  exec 3>&-
  local i display=""
  for i in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  display=$(head -n1 "$work/display" 2>/dev/null | tr -d '[:space:]')
  if [ -z "$display" ]; then echo "wine: Xvfb did not start"; cat "$work/xvfb.log"; return 1; fi
  export DISPLAY=":$display"
  for i in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

  mkdir -p "$WINEPREFIX"
  wine_env_server=1
  wineboot -i >"$work/wineboot.log" 2>&1
  wineserver -w
  wineserver -p
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wine winecfg -v win10 >/dev/null 2>&1
  # The first window of a prefix starts Wine's desktop process: once, here.
  timeout 60 wine "$WINE_ENV_BUILD/harness.exe" --warm-up >/dev/null 2>&1 || true
}

# A run failed when it reached Wine's debugger or its log lacks the done
# line; the crash is told first, as it explains a missing done line.
wine_env_check_log() {
  local label=$1 log=$2 done_pattern=$3 why_not_done=$4
  if grep -q "Unhandled" "$log"; then
    echo "$label: FAILED (an unhandled exception reached Wine's debugger)"
    exit 1
  fi
  if ! grep -q "$done_pattern" "$log"; then
    echo "$label: FAILED ($why_not_done)"
    exit 1
  fi
}

# A Linux path as Wine sees it.
wine_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }
