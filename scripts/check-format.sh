#!/usr/bin/env bash
# Fails when a C++ file of the project does not follow .clang-format; lists
# what the formatter would change. Generated data (the logo's bytes) is left
# as its writer made it.
set -euo pipefail
cd "$(dirname "$0")/.."

generated=(app/logo_data.cpp app/icon_data.cpp)

files=()
while IFS= read -r file; do
  [[ " ${generated[*]} " == *" $file "* ]] && continue
  files+=("$file")
done < <(git ls-files '*.cpp' '*.h')

clang-format --dry-run -Werror "${files[@]}"
