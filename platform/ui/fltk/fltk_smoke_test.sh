#!/bin/sh
# Opens the demo window under a virtual X server, types into it and presses keys as a
# person would (xdotool), keeps screenshots in the output folder, and checks what the
# window took and that its question box, over the window, reads whole on the screen, and
# that a box of more lines than the screen holds stays on it and scrolls.
# Skips (77) where no X server can be started. A Windows build's demo runs under
# $DINARVEX_RUN_WITH (wine).
#   fltk_smoke_test.sh DEMO OUTPUT_FOLDER
set -eu
demo=$1
out=$2
. "$(dirname "$0")/../../../tools/x_session.sh"

# A screenshot of the whole screen, kept in the output folder.
shot() {
  "$(dirname "$0")/../../../tools/screenshot.sh" "$out/$1"
}

# The box of 80 lines in `win`: within the 1024x768 screen, at most 640 pixels wide, whole
# on the screen, and its text moves under the mouse wheel.
long_box_fits() {
  box_on_screen "$out/long"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1024 ] && [ $((Y + HEIGHT)) -le 768 ] ||
    fail "the long box, ${WIDTH}x$HEIGHT at $X,$Y, is not within the 1024x768 screen"
  [ "$WIDTH" -le 640 ] || fail "the long box is $WIDTH pixels wide"
  xdotool mousemove --window "$win" 200 100 click --repeat 10 5
  sleep 0.5
  screen_shot "$out/long.scrolled.screen.png"
  convert "$out/long.scrolled.screen.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$out/long.scrolled.png"
  moved=$(compare -metric AE "$out/long.png" "$out/long.scrolled.png" null: 2>&1) || true
  [ "$moved" != 0 ] || fail "the long box's text did not move under the mouse wheel"
  echo "ok: the long box fits the screen and scrolls"
}

# The person's part, run inside the virtual X server.
session() {
  ${DINARVEX_RUN_WITH:-} "$demo" >"$out/demo.out" 2>&1 &
  pid=$!
  wait_window "^Prueba"
  xdotool windowfocus "$win"
  sleep 0.3
  xdotool type --delay 30 ADMIN
  xdotool key Tab
  xdotool type --delay 30 hola
  xdotool key shift+Return
  xdotool type --delay 30 dos
  xdotool key Tab Tab
  sleep 0.5
  shot window
  xdotool key Return
  wait_window "^Confirmar"
  xdotool windowfocus "$win"
  box_on_screen "$out/message"
  xdotool key Return
  wait_window "^Registro largo"
  long_box_fits
  xdotool key Return
  wait "$pid"
}

if [ "${3:-}" = --session ]; then
  session
  exit
fi

need_x_server import convert compare
mkdir -p "$out"
rm -f "$out"/*.png "$out"/demo.out
# Under the sanitizers: the system's font libraries hold their caches to the end.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan_suppressions.txt:print_suppressions=0"
session_status=0
# The screen of tools/windows/test.sh's display: one wine server serves all its tests, and
# tells every program the screen size of the display it started on.
timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$demo" "$out" --session || session_status=$?
sed -i 's/\r$//' "$out/demo.out"  # a Windows program's line ends
cat "$out/demo.out"
[ "$session_status" = 0 ] || fail "the session ended with status $session_status"
grep -qx "usuario=ADMIN" "$out/demo.out"
grep -qx "nota=hola" "$out/demo.out"
grep -qx "dos" "$out/demo.out"
grep -qx "respuesta=1" "$out/demo.out"
grep -qx "largo=1" "$out/demo.out"
