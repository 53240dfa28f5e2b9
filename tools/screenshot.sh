#!/bin/sh
# A screenshot of the whole X screen, FILE_BASE.png, as the screen shows it
# (screen_shot in tools/x_session.sh says why not with xwd).
#   tools/screenshot.sh FILE_BASE
set -u
. "$(dirname "$0")/x_session.sh"
screen_shot "$1.png"
