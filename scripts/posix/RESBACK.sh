#!/bin/sh
# Backup: copies the record files of the suite's three data areas into the staging folder
# .nueva of the backup folder CopiasREC of the current (program) folder (the program puts
# it in place of the previous backup once it has checked it), and reports every copy in
# CopiasREC/ReconverBCK.log. Exit code 0 when every area was copied, 1 when an area
# could not be, 2 when the backup folder cannot be entered (sh itself ends with 2 when it
# cannot read copia_areas.sh there). The argument the program passes is not used.
if [ -t 1 ]; then printf '\033[H\033[2J'; fi
cat <<'BANNER'
===================================
  SORVANE  -  Reconversión
  Copia de respaldo de los datos
===================================

BANNER
Ruta=$(pwd)/CopiasREC
cd "$Ruta" || exit 2
. ./copia_areas.sh
copy_all_areas Copiando ReconverBCK.log backup
exit "$failed"
