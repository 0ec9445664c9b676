#!/bin/bash
# `make play` builds the game alone: it configures with the test libraries
# out of reach, builds no test, and says no more than a line or two before
# the game would start.
#
# Usage: play_build_test.sh SOURCE_DIR
set -euo pipefail
source=$1

if ! command -v make >/dev/null; then
  echo "SKIP: make is missing"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/play

# GoogleTest and the benchmark library are made unfindable, as on a machine
# that never installed them. The make that runs ctest (`make test`) would lend
# its job server and its directory messages: this make is a player's own.
unset MAKEFLAGS MFLAGS MAKELEVEL
if ! (cd "$source" && make --no-print-directory play-build PLAY_BUILD="$build" \
  JOBS=4 CMAKE_FLAGS="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON") \
  >"$work/out" 2>&1; then
  cat "$work/out"
  exit 1
fi

status=0
if [[ ! -x $build/novaroute ]]; then
  echo "FAIL: no game at $build/novaroute"
  status=1
fi
if [[ -e $build/tests ]]; then
  echo "FAIL: the play build configured the tests"
  status=1
fi
lines=$(wc -l <"$work/out")
if ((lines > 2)); then
  echo "FAIL: $lines lines of build output before the game:"
  cat "$work/out"
  status=1
fi
exit $status
