#!/usr/bin/env bash
# Every C++ file of the repository is as clang-format (.clang-format) lays it
# out, so that a diff shows only what changed.
set -uo pipefail
root=${1:?usage: format_test.sh SOURCE_DIR}
cd "$root"
for tool in clang-format git; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: the layout of the C++ files was not checked: $tool is not installed"
    exit 77
  fi
done
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "SKIPPED: the layout of the C++ files was not checked: $root is not a git clone"
  exit 77
fi
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h')
# One clang-format for every file: started once per file, it spent most of
# its time starting.
if out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  exit 0
fi
unformatted=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
  <<<"$out" | sort -u)
if [[ -n $unformatted ]]; then
  sed 's/^/not clang-formatted: /' <<<"$unformatted"
else
  echo "$out"
fi
exit 1
