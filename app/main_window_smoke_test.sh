#!/bin/sh
# The real program under a virtual X server, driven by xdotool as a person would: it
# starts in a demo suite, the demo user logs in, runs a backup in the backup window and
# closes it, opens the conversion window, runs the conversion and asks for it twice more
# (on converted data, and with the parameters file brought back from the backup), each
# box checked on the screen, closes the window, and confirms the exit.
# Screenshots stay in the output folder. Skips (77) where no X server can be started.
# A Windows build's program (dinarvexsor.exe) runs under $DINARVEX_RUN_WITH (wine).
#   main_window_smoke_test.sh SOURCE_FOLDER BUILD_FOLDER OUTPUT_FOLDER
set -eu
source=$1
build=$2
out=$3
. "$source/tools/x_session.sh"

shot() {
  "$source/tools/screenshot.sh" "$out/$1"
}

# Waits for a window whose title matches $1 and gives it the focus, and a moment for it
# to take keys (under wine a window shows before it is drawn).
focus() {
  wait_window "$1"
  xdotool windowfocus "$win"
  sleep 1
}

# Waits until the backup script has ended, and a moment more for the window to show its
# log. Under wine cmd.exe can take seconds to start from a cold disk, so the wait first
# looks for the script to appear; the quick sh port may have come and gone before it looks.
# "RESBAC[K]" matches the script's processes and not the waiting shell.
# Under wine the script runs in a console window of its own (titled by the system folder),
# whose closing pause is answered with a key.
wait_for_script() {
  timeout 15 sh -c 'until pgrep -f "RESBAC[K]" >/dev/null; do sleep 0.1; done' || true
  if [ -n "${DINARVEX_RUN_WITH:-}" ]; then
    wait_window "system32"
    xdotool windowfocus "$win"
    sleep 0.5
    xdotool key Return
  fi
  timeout 120 sh -c 'while pgrep -f "RESBAC[K]" >/dev/null; do sleep 0.3; done' ||
    fail "the backup script did not end within 120 s"
  sleep 1
}

# wait_other_window PATTERN WINDOW: waits up to 60 s for a shown window whose title matches
# and that is not WINDOW, and sets `win` to it (empty when none showed).
wait_other_window() {
  win=$(timeout 60 sh -c "until xdotool search --onlyvisible --name '$1' | grep -vx '$2'; do
      sleep 0.3; done" | head -n 1)
}

# box_shows PATTERN NAME: waits for a box titled like PATTERN, other than the one answered
# before, gives it the keyboard and checks that it reads whole on the screen (NAME.png).
box_shows() {
  wait_other_window "$1" "${box:-0}"
  if [ -z "$win" ]; then
    shot "$2_missing"
    fail "no box titled $1 showed within 60 s (see $2_missing.png)"
  fi
  box=$win
  xdotool windowfocus "$win"
  box_on_screen "$out/$2"
}

# open_conversion KEY...: opens the conversion window with the keys that reach the main
# window's "Ejecutar Proceso".
open_conversion() {
  xdotool key "$@"
  wait_other_window "^Reconversi" "$main"
  [ -n "$win" ] || fail "the conversion window did not show within 60 s"
  conversion=$win
  xdotool windowfocus "$conversion"
  sleep 0.5
}

# Closes the conversion window with its "Cerrar" button, by where the window places it,
# and gives the keyboard back to the main window.
close_conversion() {
  xdotool mousemove --window "$conversion" 660 495 click 1
  timeout 30 sh -c "while xdotool search --onlyvisible --name '^Reconversi' | grep -qx '$conversion'; do
      sleep 0.2; done" || fail "the conversion window stayed"
  xdotool windowfocus "$main"
  sleep 0.3
}

# run_asks NAME: presses "procesa conversión", by where the conversion window places it,
# and checks its question on the screen.
run_asks() {
  xdotool windowfocus "$conversion"
  sleep 0.5
  xdotool mousemove --window "$conversion" 110 163 click 1
  box_shows "^Confirmar" "$1"
}

session() {
  cd "$out/suite/Dinarvex"
  program=./dinarvexsor
  [ -f dinarvexsor.exe ] && program=./dinarvexsor.exe
  # Appended to: helper processes of wine that outlive the program write to it too.
  ${DINARVEX_RUN_WITH:-} $program >>"$out/program.out" 2>&1 &
  pid=$!
  focus "^Reconversi"
  main=$win
  xdotool type --delay 30 DEMO
  xdotool key Tab
  xdotool type --delay 30 demo123
  xdotool key Tab Return
  sleep 3
  shot logged_in
  xdotool key Return
  focus "^Copia de respaldo"
  backup=$win
  xdotool key Return
  wait_for_script
  xdotool windowfocus "$backup"
  shot backup_log
  # Under wine the console window has had the focus: its "cerrar" button, by where the
  # window places it; else the keys that reach it.
  if [ -n "${DINARVEX_RUN_WITH:-}" ]; then
    xdotool mousemove --window "$backup" 940 597 click 1
  else
    xdotool key Tab Tab Tab Return
  fi
  sleep 0.5
  xdotool windowfocus "$main"
  sleep 0.3
  open_conversion Tab Return
  shot conversion_window
  # The run's boxes over the conversion window, each read on the screen: the question and
  # the end of the run (which leaves the window without its run button), then in the window
  # opened again the warning on converted data, and the question on a run left unfinished
  # (the parameters file back from the backup, not yet converted).
  run_asks conversion_question
  xdotool key shift+Tab space  # Si
  box_shows "^Informaci" conversion_end
  xdotool key Return
  close_conversion
  open_conversion Return
  run_asks conversion_question_again
  xdotool key shift+Tab space
  box_shows "^Confirmar" converted_already
  xdotool key Return  # No
  cp "$out/suite/Dinarvex/CopiasREC/Dadm/CFPARAME.VQF" "$out/suite/Dadm/"
  # The run button kept the focus through the box before: pressed with the keyboard, as a
  # click on a window that a box has just given back can go unheard under wine.
  xdotool windowfocus "$conversion"
  sleep 0.5
  xdotool key space
  box_shows "^Confirmar" conversion_question_unfinished
  xdotool key shift+Tab space
  box_shows "^Confirmar" continue_question
  xdotool key Tab space  # No
  sleep 0.5
  close_conversion
  xdotool key Tab Return  # salir
  box_shows "^Confirmar" exit_question
  xdotool key shift+Tab space
  # The confirmed exit ends the program; one still running a minute later is stopped, and
  # its exit status says so. The watchdog holds none of the test's output open.
  (sleep 60 && kill "$pid") >/dev/null 2>&1 &
  watchdog=$!
  status=0
  wait "$pid" || status=$?
  kill "$watchdog" 2>/dev/null || true
  echo "exit=$status" >>"$out/program.out"
}

if [ "${4:-}" = --session ]; then
  session
  exit
fi

need_x_server import convert compare
mkdir -p "$out"
rm -f "$out"/*.png "$out"/program.out
XDG_RUNTIME_DIR="$out/run"
export XDG_RUNTIME_DIR
mkdir -p "$XDG_RUNTIME_DIR"
"$source/tools/demo_suite.sh" "$out/suite" "$build"
export LSAN_OPTIONS="suppressions=$source/platform/ui/fltk/lsan_suppressions.txt:print_suppressions=0"
session_status=0
timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$source" "$build" "$out" --session || session_status=$?
sed -i 's/\r$//' "$out/program.out"  # a Windows program's line ends
cat "$out/program.out"
[ "$session_status" = 0 ] || fail "the session ended with status $session_status"
grep -qx "exit=0" "$out/program.out"
test -f "$out/suite/Dinarvex/Dinarvex.INI"
