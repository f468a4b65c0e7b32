#!/usr/bin/env bash
# Fails when a folder includes a header of a layer it may not use (README's
# layout table), when code outside the platform includes SDL2, FreeType,
# fontconfig, libdbus or X11, or when code outside the mail layer includes
# GMime, GLib or GIO. The build's layer link checks catch calls in the
# wrong direction; this also catches the includes that use only a header's
# inline parts.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [foundation]="foundation"
  [describe]="foundation describe"
  [platform]="foundation platform"
  [graphics]="foundation describe platform graphics"
  [object]="foundation describe platform graphics object window"
  [window]="foundation describe platform graphics object window"
  [controls]="foundation describe platform graphics object window controls"
  [tnef]="foundation tnef"
  [mail]="foundation tnef mail"
)

failed=0
for folder in "${!allowed[@]}"; do
  while IFS= read -r hit; do
    file=${hit%%:*}
    used=$(sed -E 's|.*#include "([^/"]*)/.*|\1|' <<<"$hit")
    if [[ " ${allowed[$folder]} " != *" $used "* ]]; then
      echo "$file: $folder/ may not include $used/: ${hit#*:}" >&2
      failed=1
    fi
  done < <(grep -rn -E '^#include "[^/"]+/' --include='*.cpp' --include='*.h' "$folder" || true)
done

# The platform's libraries; the platform tests' event helpers push SDL
# events, the start benchmark's floor is a bare SDL program, the start
# benchmark waits for the window to map through Xlib, and the stand-in
# desktop portal the tests start is a bare D-Bus service, and the stand-in
# drop target an Xlib client.
while IFS= read -r hit; do
  echo "${hit%%:*}: only platform/ includes SDL2, FreeType, fontconfig, libdbus or X11: ${hit#*:}" >&2
  failed=1
done < <(grep -rn -E '^#include <(SDL[^>]*|ft2build\.h|freetype/[^>]*|fontconfig/[^>]*|dbus/[^>]*|X11/[^>]*)>' --include='*.cpp' \
  --include='*.h' foundation describe graphics object window controls tnef app tools tests bench fuzz \
  | grep -v -E '^(tests/platform/[^/:]*\.h|bench/programs/start_floor\.cpp|bench/extractor_start\.cpp|tests/programs/portal_service\.cpp|tests/programs/xdnd_target\.cpp):' || true)

# GMime and the GLib under it belong to the mail layer; its tests and fuzz
# target read written messages back with GMime's parser.
while IFS= read -r hit; do
  echo "${hit%%:*}: only mail/ includes GMime, GLib or GIO: ${hit#*:}" >&2
  failed=1
done < <(grep -rn -E '^#include <(gmime/[^>]*|glib[^>]*|gio/[^>]*)>' --include='*.cpp' --include='*.h' \
  foundation describe platform graphics object window controls tnef app tools tests bench fuzz \
  | grep -v -E '^(tests/mail/[^/:]*|fuzz/mail_[^/:]*\.cpp):' || true)

# libmilter is the milter program's alone, and only its protocol side
# includes it: what it does with a message is tested without it.
while IFS= read -r hit; do
  echo "${hit%%:*}: only app/milter_filter.cpp and app/milter_main.cpp include libmilter: ${hit#*:}" >&2
  failed=1
done < <(grep -rn -E '^#include <libmilter/[^>]*>' --include='*.cpp' --include='*.h' \
  foundation describe platform graphics object window controls tnef mail app tools tests bench fuzz \
  | grep -v -E '^app/milter_(filter|main)\.cpp:' || true)

exit "$failed"
