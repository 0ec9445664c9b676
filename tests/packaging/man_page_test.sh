#!/bin/bash
# The manual page formats without a single warning, for the terminal devices
# that man uses in UTF-8 and in plain ASCII locales.
#
# Usage: man_page_test.sh groff|mandoc PAGE
set -uo pipefail
linter=$1
page=$2

if ! command -v "$linter" >/dev/null; then
  echo "SKIP: $linter is missing"
  exit 77
fi

status=0
check() {
  local output rc
  output=$("$@" 2>&1)
  rc=$?
  if ((rc != 0)) || [[ -n $output ]]; then
    echo "FAIL: $* (exit status $rc)"
    echo "$output"
    status=1
  fi
}

case $linter in
  groff)
    for device in utf8 ascii; do
      check groff -ww -z -man -T"$device" "$page"
    done
    ;;
  mandoc)
    check mandoc -T lint "$page"
    ;;
  *)
    echo "unknown linter $linter"
    exit 2
    ;;
esac
exit $status
