# Shared by the scripts: paths, Wine environment, Xvfb.
STM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export STM_ROOT
export WINEPREFIX="${WINEPREFIX:-$STM_ROOT/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64

STM_XVFB_PID=""

# Start Xvfb on a free display when none is set; stm_stop_xvfb stops only what we started.
stm_start_xvfb() {
  [ -n "${DISPLAY:-}" ] && return 0
  local n
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    STM_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      kill -0 "$STM_XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$STM_XVFB_PID" 2>/dev/null; STM_XVFB_PID=""
  done
  echo "could not start Xvfb" >&2
  return 1
}

stm_stop_xvfb() {
  if [ -n "$STM_XVFB_PID" ]; then
    kill "$STM_XVFB_PID" 2>/dev/null
    wait "$STM_XVFB_PID" 2>/dev/null
    STM_XVFB_PID=""
    unset DISPLAY
  fi
}
