# For the tests of the backup and restore scripts: read by a stand-in for cp or mv put
# first on the PATH, with $real naming the real command. It counts its calls in the file
# $STAND_IN_COUNT, and at call number $STAND_IN_AT does $STAND_IN_DOES instead of the
# real command:
#   fail       writes half of the file and fails, as on a full disk
#   kill       kills the script that called it (SIGKILL), having done nothing
#   half-kill  writes half of the file, then kills the script
#   stall      writes half of the file, writes its process id into $STAND_IN_COUNT.stalled,
#              and waits to be killed
#   wait       writes its process id into $STAND_IN_COUNT.stalled and waits to be killed,
#              having done nothing
#   pause      writes its process id into $STAND_IN_COUNT.stalled, waits until the file
#              $STAND_IN_COUNT.go is there, then runs the real command
# Every other call runs the real command.
calls=$(($(cat "$STAND_IN_COUNT" 2>/dev/null || echo 0) + 1))
echo "$calls" >"$STAND_IN_COUNT"
if [ "$calls" -ne "${STAND_IN_AT:-0}" ]; then exec "$real" "$@"; fi
# The last two arguments: the source and the target.
for target; do
  source=${previous:-}
  previous=$target
done
case $STAND_IN_DOES in
  fail | half-kill | stall) head -c $(($(wc -c <"$source") / 2)) "$source" >"$target" ;;
esac
case $STAND_IN_DOES in
  stall | wait | pause)
    echo $$ >"$STAND_IN_COUNT.tmp"
    /bin/mv -f "$STAND_IN_COUNT.tmp" "$STAND_IN_COUNT.stalled"
    ;;
esac
case $STAND_IN_DOES in
  stall | wait) exec sleep 600 ;;
  pause)
    until [ -e "$STAND_IN_COUNT.go" ]; do sleep 0.05; done
    exec "$real" "$@"
    ;;
esac
if [ "$STAND_IN_DOES" = fail ]; then
  echo 'No queda espacio en el dispositivo' >&2
  exit 1
fi
# The script is the nearest caller whose command line names RESBACK.sh or RESREST.sh.
pid=$$
while [ "$pid" -gt 1 ]; do
  case $(tr '\0' ' ' <"/proc/$pid/cmdline") in
    *RESBACK.sh* | *RESREST.sh*)
      kill -9 "$pid"
      exit 1
      ;;
  esac
  pid=$(cut -d ' ' -f 4 "/proc/$pid/stat")
done
exit 1
