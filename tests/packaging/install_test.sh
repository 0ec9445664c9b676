#!/bin/bash
# An install into a scratch DESTDIR under the default prefix, stripped as
# `make install` does it, puts exactly the programs (without their symbols),
# the manual page, the changelog and the copyright file in place, and the
# install manifest that `make uninstall` reads names every one of them.
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR PROGRAM...
set -euo pipefail
build=$1
source=$2
shift 2
programs=("$@")

if ! command -v gzip >/dev/null; then
  echo "SKIP: gzip is missing, so the manual page is installed uncompressed"
  exit 77
fi
if ! command -v file >/dev/null; then
  echo "SKIP: file is missing, so the program's symbols cannot be checked"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
prefix=/usr/local

# Component by component, so that each writes install_manifest_<component>.txt
# and the build's own install_manifest.txt, the record of a real install,
# stays as it was.
: >"$work/manifest"
while read -r component; do
  [[ -n $component ]] || continue
  if ! DESTDIR=$root cmake --install "$build" --prefix "$prefix" \
    --component "$component" --strip >"$work/log" 2>&1; then
    cat "$work/log"
    exit 1
  fi
  cat "$build/install_manifest_$component.txt" >>"$work/manifest"
  echo >>"$work/manifest"
done <"$build/install_components.txt"

{
  printf "$prefix/games/%s\n" "${programs[@]}"
  cat <<EOF
$prefix/share/doc/novaroute/changelog.gz
$prefix/share/doc/novaroute/copyright
$prefix/share/man/man6/novaroute.6.gz
EOF
} | LC_ALL=C sort >"$work/expected"

status=0
(cd "$root" && find . ! -type d | sed 's/^\.//' | LC_ALL=C sort) >"$work/installed"
if ! diff -u "$work/expected" "$work/installed"; then
  echo "FAIL: installed files differ from the expected ones (- expected, + installed)"
  status=1
fi
sed '/^$/d' "$work/manifest" | LC_ALL=C sort >"$work/listed"
if ! diff -u "$work/expected" "$work/listed"; then
  echo "FAIL: the install manifest differs from the expected files (- expected, + listed)"
  status=1
fi

for program in "${programs[@]}"; do
  game=$root$prefix/games/$program
  if [[ -e $game && ! -x $game ]]; then
    echo "FAIL: $prefix/games/$program is not executable"
    status=1
  fi
  if [[ -e $game && $(file -b "$game") != *", stripped"* ]]; then
    echo "FAIL: the installed $program is not stripped: $(file -b "$game")"
    status=1
  fi
done
for doc in man/man6/novaroute.6 doc/novaroute/changelog; do
  compressed=$root$prefix/share/$doc.gz
  if [[ -e $compressed ]] && ! gzip -dc "$compressed" | cmp -s - "$source/doc/${doc##*/}"; then
    echo "FAIL: the installed $doc.gz is not doc/${doc##*/}"
    status=1
  fi
done
copyright=$root$prefix/share/doc/novaroute/copyright
if [[ -e $copyright ]]; then
  if ! grep -q 'MIT licence' "$copyright"; then
    echo "FAIL: the copyright file does not name the MIT licence"
    status=1
  fi
  if ! tail -n "$(wc -l <"$source/LICENSE")" "$copyright" | cmp -s - "$source/LICENSE"; then
    echo "FAIL: the copyright file does not end with the whole of LICENSE"
    status=1
  fi
fi
exit $status
