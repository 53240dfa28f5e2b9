# Shared by the scripts that drive the real windows under a virtual X server (sourced, not
# run). The waits are long because under wine a program's first window can take well over
# ten seconds to show on a machine whose files are not yet cached while other tests keep
# the disk busy; a wait that runs out says what it waited for.

fail() {
  echo "FAIL: $*"
  exit 1
}

# wait_window PATTERN: waits for a shown window whose title matches and sets `win` to it.
# xdotool ends with an X error (BadWindow) when a window goes while it walks the windows,
# as wine's window of a box that just closed does: the search is then made once more.
wait_window() {
  end=$(($(date +%s) + 60))
  win=
  while [ -z "$win" ] && [ "$(date +%s)" -lt "$end" ]; do
    win=$(timeout $((end - $(date +%s))) xdotool search --sync --onlyvisible --name "$1" 2>/dev/null |
      head -n 1) || true
  done
  [ -n "$win" ] || fail "no window titled $1 showed within 60 s"
}

# need_x_server TOOL...: ends the test as skipped (77) when a tool it drives the screen
# with is missing, or when no virtual X server can be started here.
need_x_server() {
  for tool in xvfb-run xdotool "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
  xvfb-run -a true >/dev/null 2>&1 || { echo "skipped: no X server can be started"; exit 77; }
}

# screen_shot FILE.png: the whole screen as the X server holds it, read with one GetImage
# of the root window. Not xwd: it reads a screen whose windows have colormaps of their own
# (wine gives every window one) window by window, and paints black a window that lies
# wholly inside another, as a message box over its window does; the screen shows it.
screen_shot() {
  import -window root "$1"
}

# box_on_screen FILE_BASE: the screen's area of the window in `win` must hold exactly what
# the window holds (a capture of the window itself), in more than one colour: a box that
# reached the screen whole. Leaves FILE_BASE.png (the screen's area), .window.png and
# .diff.png.
box_on_screen() {
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$win")"
  screen_shot "$1.screen.png"
  convert "$1.screen.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$1.png"
  rm -f "$1.screen.png"
  import -window "$win" "$1.window.png"
  differing=$(compare -metric AE "$1.png" "$1.window.png" "$1.diff.png" 2>&1) || true
  [ "$differing" = 0 ] ||
    fail "${1##*/}: $differing pixels of the screen differ from what the box holds (see ${1##*/}.diff.png)"
  [ "$(convert "$1.png" -format %k info:)" -gt 1 ] || fail "${1##*/}: the box shows one colour only"
  echo "ok: ${1##*/} reads whole on the screen"
}
