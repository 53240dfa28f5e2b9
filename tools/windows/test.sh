#!/bin/sh
# Runs the Windows build's tests (build/windows) under wine, with a wine folder of its
# own under build/, all inside one virtual X server: wine's desktop process needs a
# display, and without one wine programs that touch windows can hang as they end. One wine
# server stays up for the whole run (without it every test program starts its own, and a
# serial run takes minutes longer); wineboot sets the folder up before any test is timed.
# The tests of the real program, which share the program's single-instance event, run one
# at a time after the others.
#
# Usage: tools/windows/test.sh [JOBS]
set -eu
cd "$(dirname "$0")/../.."
jobs=${1:-3}
if [ "${DINARVEX_WINE_DISPLAY:-}" != yes ]; then
  mkdir -p build
  rm -f build/xvfb.log
  DINARVEX_WINE_DISPLAY=yes exec xvfb-run -a -e build/xvfb.log -s "-screen 0 1024x768x24" "$0" "$jobs"
fi
# xvfb-run -a runs its command even when no server would start (a full disk stops the
# server's keyboard map): the server's own words are shown then.
if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "The virtual X server did not start:"
  grep -v "^$" build/xvfb.log | tail -n 6
  df -h . | tail -n 1
  exit 1
fi
WINEPREFIX=$PWD/build/wine
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
wineserver -p 2>/dev/null || true  # one may already run for this folder
trap 'wineserver -k || true' EXIT
wine wineboot --init >/dev/null 2>&1 || { echo "wine could not set up $WINEPREFIX"; exit 1; }
wine cmd /c exit 0 >/dev/null 2>&1 || { echo "wine's cmd does not run in $WINEPREFIX"; exit 1; }
# wine's desktop process starts with the first program that needs the desktop, and keeps
# that program's open files for as long as wine's server runs. Started here by a test
# that reads a desktop setting, with no output, it holds no test's output open (ctest
# would wait for that output to end until the test's timeout).
wine build/windows/app/app_tests.exe --gtest_filter=FullWindowDragTest.OffIsLeftOff </dev/null >/dev/null 2>&1 || true
cd build/windows
status=0
ctest --output-on-failure --timeout 180 -j "$jobs" -LE '^app$' || status=1
ctest --output-on-failure --timeout 180 -L '^app$' || status=1
exit $status
