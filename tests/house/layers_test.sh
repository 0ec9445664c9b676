#!/usr/bin/env bash
# The folders of src/ form layers: a file may include its own folder and the
# folders listed before its own, never one listed after it. The front ends
# (terminal, web, the server) sit side by side at the top, and nothing else
# includes them.
set -euo pipefail
src=${1:?usage: layers_test.sh SRC_DIR}
cd "$src"

layers=(console state display rules/market rules/mergers rules/moves
        rules/endgame rules/strategy record run terminal web server .)
rank() {
  local i
  for i in "${!layers[@]}"; do
    [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }
  done
  echo -1
}

status=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  from=$(rank "$folder")
  if ((from < 0)); then
    echo "$file: its folder is in no layer"
    status=1
    continue
  fi
  while IFS= read -r target; do
    to_folder=$(dirname "$target")
    [[ $to_folder == "$folder" ]] && continue
    to=$(rank "$to_folder")
    bad=0
    ((to < 0 || to >= from)) && bad=1
    # The front ends are siblings: only the mains include them.
    [[ ($to_folder == terminal || $to_folder == web || $to_folder == server) &&
       $folder != . ]] && bad=1
    if ((bad)); then
      echo "$file includes $target, which is not below it"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.hpp' | sed 's#^\./##')
exit "$status"
