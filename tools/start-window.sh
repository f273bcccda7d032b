#!/usr/bin/env bash
# Starts the Trackmill window: tools/start-window.sh PROGRAM [ARGUMENT]...
# (the arguments are the program's own).
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) it simply runs PROGRAM
# there. Without one it starts PROGRAM on a private Xvfb screen of
# 1024 x 768 (with openbox as window manager when installed, and a session
# bus of its own when none is set), saves a picture of the window as
# build/trackmill-screenshot.png, says so, and keeps the program running
# until Ctrl+C or TRACKMILL_RUN_SECONDS (default 600) seconds have passed.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGUMENT]..." >&2
  exit 2
fi

# The part that runs on the virtual screen: the script again, under
# xvfb-run, which sets DISPLAY and an authority cookie (no other user can
# reach the server).
if [ "$1" = "--on-virtual-screen" ]; then
  shift
  pids=()
  cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
  }
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  if command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    # The window manager must own the screen before the window asks to be
    # shown: a request that comes while it starts can be lost, and the
    # window then never appears.
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.05
    done
  fi
  QT_QPA_PLATFORM=xcb "$PROGRAM" "$@" &
  program_pid=$!
  pids+=("$program_pid")
  rm -f "$SHOT"
  if ! "$GRAB" "$program_pid" "$SHOT" 20000; then
    echo "The Trackmill window did not appear within 20 s." >&2
    exit 1
  fi
  echo "No display was found: Trackmill runs on a virtual screen (Xvfb $DISPLAY, 1024 x 768)."
  echo "Saved a picture of its window: $SHOT"
  echo "The program keeps running for $LIMIT s; press Ctrl+C to end it sooner."
  end=$((SECONDS + LIMIT))
  while kill -0 "$program_pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
    sleep 1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    echo "Time is up: ending Trackmill."
  else
    echo "Trackmill has ended."
  fi
  exit 0
fi

program="$(realpath "$1")"
shift
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
grab="$(dirname "$program")/../tools/trackmill-grab-window"
shot="$root/build/trackmill-screenshot.png"
limit="${TRACKMILL_RUN_SECONDS:-600}"
for tool in xvfb-run Xvfb xauth; do
  if ! command -v "$tool" >/dev/null; then
    echo "No display, and $tool is not installed to start a virtual one." >&2
    exit 1
  fi
done
if [ ! -x "$grab" ]; then
  echo "$grab is missing: build the project first." >&2
  exit 1
fi
mkdir -p "$(dirname "$shot")"

export PROGRAM="$program" GRAB="$grab" SHOT="$shot" LIMIT="$limit"

run=(xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$(realpath "$0")" --on-virtual-screen "$@")
# The player link talks over the session bus: give the program one of its own.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  run=(dbus-run-session -- "${run[@]}")
fi
exec "${run[@]}"
