#!/bin/bash
# cpack -G DEB on the build, as `make package` runs it but with its output in
# a scratch folder, gives novaroute_<version>_<arch>.deb holding exactly the
# programs, the manual page, the changelog and the copyright file, owned by
# root, with the control fields a Debian game needs and dependencies worked
# out from the programs' shared libraries.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION PROGRAM...
set -euo pipefail
build=$1
source=$2
version=$3
shift 3
programs=("$@")

for tool in cpack dpkg dpkg-deb dpkg-parsechangelog dpkg-shlibdeps file gzip md5sum; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (the Debian package needs dpkg-dev and file)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$work/log" 2>&1; then
  echo "FAIL: cpack -G DEB"
  cat "$work/log"
  exit 1
fi

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

arch=$(dpkg --print-architecture)
deb=$out/novaroute_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
  echo "FAIL: no $(basename "$deb"); cpack made:"
  ls "$out"
  exit 1
fi

# Type, permissions, owner and path of every entry.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3 >"$work/contents"
{
  printf -- '-rwxr-xr-x root/root ./usr/games/%s\n' "${programs[@]}"
  cat <<'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/novaroute/
-rw-r--r-- root/root ./usr/share/doc/novaroute/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/novaroute/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/novaroute.6.gz
EOF
} | LC_ALL=C sort -k3 >"$work/expected"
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
for program in "${programs[@]}"; do
  game=$work/unpacked/usr/games/$program
  if [[ -f $game && $(file -b "$game") != *", stripped"* ]]; then
    fail "the packaged $program is not stripped: $(file -b "$game")"
  fi
done
for doc in man/man6/novaroute.6 doc/novaroute/changelog; do
  compressed=$work/unpacked/usr/share/$doc.gz
  [[ -f $compressed ]] || continue
  gzip -dc "$compressed" | cmp -s - "$source/doc/${doc##*/}" ||
    fail "the packaged $doc.gz is not doc/${doc##*/}"
  # Bytes 4-7 of a gzip header are its time stamp; -n leaves them 0.
  [[ $(od -An -tu4 -j4 -N4 "$compressed" | tr -d ' ') == 0 ]] ||
    fail "the packaged $doc.gz carries a time stamp"
done
changelog_version=$(dpkg-parsechangelog -l "$source/doc/changelog" -S Version)
[[ $changelog_version == "$version" ]] ||
  fail "the newest changelog entry is for $changelog_version, the package is $version"
copyright=$work/unpacked/usr/share/doc/novaroute/copyright
if [[ -f $copyright ]]; then
  grep -q 'MIT licence' "$copyright" || fail "the copyright file does not name the MIT licence"
fi
exit $status
