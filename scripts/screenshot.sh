#!/usr/bin/env bash
# Takes packaging/screenshot.png: starts an X server of its own (Xvfb), opens
# the bundled sample stream in build/app/tobrin, waits for the window and
# captures it. Build first (bash scripts/run.sh builds into build/); the
# tools come from scripts/setup.sh. A different program may be named with
# TOBRIN_PROGRAM=path.
#
#   scripts/screenshot.sh DESCRIPTION [OUTPUT]
# shows a dialog description in build/app/orvane-dialog instead and writes
# OUTPUT (packaging/NAME.png for packaging/examples/NAME.desc by default).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ $# -ge 1 ]]; then
  description=$(realpath "$1")
  program=${TOBRIN_PROGRAM:-$root/build/app/orvane-dialog}
  arguments=("$description")
  output=${2:-$root/packaging/$(basename "$description" .desc).png}
  # The window is found by the title the description gives it.
  title=$(sed -n 's/^DlgTitle //p' "$description" | head -n 1)
else
  program=${TOBRIN_PROGRAM:-$root/build/app/tobrin}
  arguments=("$root/packaging/sample/sample.tnef")
  output=$root/packaging/screenshot.png
  title=Tobrin
fi
output=$(realpath -m "$output")

if [[ ! -x "$program" ]]; then
  echo "screenshot: $program does not exist; build it first (bash scripts/run.sh)" >&2
  exit 1
fi
for tool in Xvfb xdotool xwd xwdtopnm pamdepth pamcut pnmtopng; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshot: $tool is missing; run bash scripts/setup.sh" >&2
    exit 1
  fi
done

# A display number nobody uses.
display=
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
    display=:$n
    break
  fi
done
if [[ -z "$display" ]]; then
  echo "screenshot: no free X display number" >&2
  exit 1
fi

server_pid=
program_pid=
work=$(mktemp -d)
cleanup() {
  if [[ -n "$program_pid" ]]; then kill "$program_pid" 2>/dev/null || true; fi
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
server_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "screenshot: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done

# The program runs in a folder of its own, so nothing it might write lands
# in the project.
(cd "$work" && SDL_VIDEODRIVER=x11 exec "$program" "${arguments[@]}" >/dev/null) &
program_pid=$!

if ! window=$(timeout 20 xdotool search --sync --onlyvisible --name "$title" | head -n 1) || [[ -z "$window" ]]; then
  echo "screenshot: no window titled \"$title\" appeared" >&2
  exit 1
fi
# Let it finish drawing.
sleep 1

# The whole screen, cut to the window: a dump of the window alone loses its
# blue channel on the way through xwdtopnm.
eval "$(xdotool getwindowgeometry --shell "$window")"
xwd -silent -root | xwdtopnm 2>/dev/null | pamdepth 255 \
  | pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" | pnmtopng >"$work/screenshot.png"
mv "$work/screenshot.png" "$output"
echo "screenshot: wrote $output"
