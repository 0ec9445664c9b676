#!/bin/bash
# `cpack -G DEB` in a scratch build (what `make package` runs) gives
# novaroute_<version>_<arch>.deb holding exactly the program, the manual page
# and the copyright file, owned by root, with the control fields a Debian game
# needs and dependencies worked out from the program's shared libraries.
#
# Usage: package_test.sh SOURCE_DIR VERSION GENERATOR CXX_COMPILER
set -euo pipefail
source=$1
version=$2
generator=$3
compiler=$4

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file gzip md5sum; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (the Debian package needs dpkg-dev and file)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build

run() {
  if ! "$@" >"$work/log" 2>&1; then
    echo "FAIL: $*"
    cat "$work/log"
    exit 1
  fi
}
run cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOVAROUTE_TESTS=OFF
run cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
(cd "$build" && run cpack -G DEB)

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

arch=$(dpkg --print-architecture)
deb=$build/novaroute_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
  echo "FAIL: no $(basename "$deb"); the build has:"
  ls "$build"
  exit 1
fi

# Type, permissions, owner and path of every entry.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3 >"$work/contents"
cat >"$work/expected" <<'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
-rwxr-xr-x root/root ./usr/games/novaroute
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/novaroute/
-rw-r--r-- root/root ./usr/share/doc/novaroute/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/novaroute.6.gz
EOF
if ! diff -u "$work/expected" "$work/contents"; then
  fail "the package contents differ from the expected ones (- expected, + packaged)"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == novaroute ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == games ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  fail "Maintainer '$(field Maintainer)' is not a name and an address"
[[ $(field Depends) =~ (^|,\ )libc6\  ]] ||
  fail "Depends '$(field Depends)' was not worked out from the shared libraries"
description=$(field Description)
[[ $(head -n 1 <<<"$description") =~ [a-z] && $(wc -l <<<"$description") -ge 2 ]] ||
  fail "Description lacks a synopsis line and a long description"

# What a package manager checks after unpacking, and what a tidy package has.
mkdir "$work/unpacked" "$work/control"
dpkg-deb -x "$deb" "$work/unpacked"
dpkg-deb -e "$deb" "$work/control"
if [[ ! -f $work/control/md5sums ]]; then
  fail "the package has no md5sums"
elif ! (cd "$work/unpacked" && md5sum --quiet -c "$work/control/md5sums"); then
  fail "md5sums do not match the packaged files"
fi
game=$work/unpacked/usr/games/novaroute
if [[ -f $game ]] && ! file -b "$game" | grep -q ', stripped'; then
  fail "the packaged program is not stripped: $(file -b "$game")"
fi
page=$work/unpacked/usr/share/man/man6/novaroute.6.gz
if [[ -f $page ]]; then
  gzip -dc "$page" | cmp -s - "$source/doc/novaroute.6" ||
    fail "the packaged manual page is not doc/novaroute.6"
  # Bytes 4-7 of a gzip header are its time stamp; -n leaves them 0.
  [[ $(od -An -tu4 -j4 -N4 "$page" | tr -d ' ') == 0 ]] ||
    fail "the packaged manual page carries a time stamp"
fi
copyright=$work/unpacked/usr/share/doc/novaroute/copyright
if [[ -f $copyright ]]; then
  grep -q 'MIT licence' "$copyright" || fail "the copyright file does not name the MIT licence"
fi
exit $status
