#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh <wine-prefix> <program.exe> [arguments...]
# The prefix is created on first use; remove it to get a fresh one. No display is offered: GUI
# programs get Wine's headless window system.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: nothing to download, no dialog asking for them. No menu builder: shortcuts that
# installers make stay in the prefix instead of becoming menu entries and icons of this machine.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9  # tests start in parallel; one of them sets up, the others wait
if [[ ! -e $prefix/.ready ]]; then
  rm -rf "$prefix"
  timeout 300 wineboot -i </dev/null >/dev/null 2>&1 9>&- || { echo "wine-run.sh: wineboot -i failed in $prefix" >&2; exit 1; }
  # Wine's headless window system: GUI programs can make windows (and tests can watch for them)
  # with no display at all.
  timeout 120 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 9>&- ||
    { echo "wine-run.sh: cannot choose Wine's headless window system in $prefix" >&2; exit 1; }
  timeout 120 wineserver -w 9>&- || true
  touch "$prefix/.ready"
fi
# One server and one set of Wine's own background processes serve all programs of a test run,
# started here apart from the program's output: background processes started by the program
# itself would hold its output open (and its test runner waiting) as long as they live. The
# server stays a minute after the last program, so programs that follow each other share it.
# (The lock's descriptor is not handed to them, or they would hold the lock as long as they live.)
if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
  timeout 120 wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-
exec wine "$@"
