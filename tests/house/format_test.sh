#!/usr/bin/env bash
# Every C++ file of the repository is as clang-format (.clang-format) lays it
# out, so that a diff shows only what changed.
set -uo pipefail
root=${1:?usage: format_test.sh SOURCE_DIR}
cd "$root"
if ! command -v clang-format >/dev/null || ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "SKIP: clang-format or git is missing"
  exit 77
fi
status=0
while IFS= read -r file; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "not clang-formatted: $file"
    status=1
  fi
done < <(git ls-files '*.cpp' '*.hpp' '*.h')
exit "$status"
