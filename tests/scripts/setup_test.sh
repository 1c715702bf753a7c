#!/usr/bin/env bash
# scripts/setup against fake system tools: what it says and runs for a user without
# root or sudo, with sudo, as root, when apt fails, and when nothing is missing.
#
#     setup_test.sh <path to scripts/setup>
set -uo pipefail
setup="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# A folder of fake tools. FAKE_UID: what id -u says. FAKE_INSTALLED=1: every package
# is installed. FAKE_SUDO: absent | refuses | works. FAKE_APT_UPDATE: exit status.
make_tools() {
  local bin="$work/bin"
  rm -rf "$bin" && mkdir -p "$bin"
  for tool in grep cat true; do ln -s "$(type -P "$tool")" "$bin/$tool"; done
  cat >"$bin/id" <<'TOOL'
#!/bin/bash
echo "$FAKE_UID"
TOOL
  cat >"$bin/dpkg-query" <<'TOOL'
#!/bin/bash
[ "${FAKE_INSTALLED:-0}" = 1 ] && echo "install ok installed"
exit 0
TOOL
  cat >"$bin/apt-get" <<'TOOL'
#!/bin/bash
echo "apt-get $* (as ${FAKE_AS:-root})" >>"$FAKE_LOG"
if [ "$1" = update ]; then
  echo "Get:1 http://deb.example stable InRelease"
  exit "${FAKE_APT_UPDATE:-0}"
fi
echo "Setting up fake-package (1.0) ..."
TOOL
  if [ "$FAKE_SUDO" != absent ]; then
    cat >"$bin/sudo" <<'TOOL'
#!/bin/bash
[ "$FAKE_SUDO" = works ] || { echo "sudo: a password is required" >&2; exit 1; }
[ "$1" = -n ] && shift
[ "$1" = -v ] && exit 0
FAKE_AS=sudo exec "$@"
TOOL
  fi
  chmod +x "$bin"/*
}

# run <case name>: runs setup with the fakes; sets status, out (stdout and stderr), log.
run() {
  case_name="$1"
  export FAKE_LOG="$work/log"
  : >"$FAKE_LOG"
  make_tools
  out="$(PATH="$work/bin" /bin/bash "$setup" </dev/null 2>&1)"
  status=$?
  log="$(cat "$FAKE_LOG")"
}

expect_in() { [[ "$2" == *"$1"* ]] || fail "expected '$1' in: $2"; }
expect_not_in() { [[ "$2" != *"$1"* ]] || fail "did not expect '$1' in: $2"; }

for sudo_state in absent refuses; do
  FAKE_UID=1000 FAKE_SUDO=$sudo_state FAKE_INSTALLED=0 FAKE_APT_UPDATE=0
  export FAKE_UID FAKE_SUDO FAKE_INSTALLED FAKE_APT_UPDATE
  run "user, sudo $sudo_state"
  [ "$status" -ne 0 ] || fail "exit status 0"
  expect_in "root is needed" "$out"
  expect_in "qt6-base-dev" "$out"
  expect_not_in "apt-get update failed" "$out"
  [ -z "$log" ] || fail "apt-get ran: $log"
done

FAKE_UID=1000 FAKE_SUDO=works
run "user with sudo"
[ "$status" -eq 0 ] || fail "exit status $status: $out"
expect_in "apt-get update (as sudo)" "$log"
expect_in "apt-get install -y --no-install-recommends" "$log"
expect_in "(as sudo)" "${log##*$'\n'}"
# apt's own lines reach the user.
expect_in "Get:1 http://deb.example" "$out"
expect_in "Setting up fake-package" "$out"

FAKE_UID=0 FAKE_SUDO=absent FAKE_APT_UPDATE=100
run "root, apt-get update fails"
[ "$status" -ne 0 ] || fail "exit status 0"
expect_in "apt-get update failed" "$out"
expect_not_in "apt-get install" "$log"

FAKE_APT_UPDATE=0
run "root"
[ "$status" -eq 0 ] || fail "exit status $status: $out"
expect_in "apt-get update (as root)" "$log"
expect_in "Setting up fake-package" "$out"
# The Medium weights that two of the strip's fonts show in.
expect_in " fonts-noto-cjk-extra " "$log"

FAKE_UID=1000 FAKE_SUDO=absent FAKE_INSTALLED=1
run "nothing missing"
[ "$status" -eq 0 ] || fail "exit status $status: $out"
[ -z "$out" ] || fail "said something: $out"
[ -z "$log" ] || fail "apt-get ran: $log"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "setup: all cases passed"
