# Steps shared by RESBACK.sh and RESREST.sh, read by them once they are in the backup
# folder $Ruta: the data paths from the suite's settings file, and the copy of each data
# area with its report in the log. A backup copies into the staging folder .nueva, made
# afresh, which the program puts in place of the previous backup once it has checked every
# copy. A restore copies each file beside the one it replaces, as NAME.rest (a name that no
# pattern *.vqf matches, not even through a short name on Windows), and only when every
# file of every area is copied puts them in place by renames; else it removes them.

RAYA='==================================='

# Sets variable $1 to the value the settings reader prints for key $1 of section
# "Sistemas"; a key it does not find leaves the variable as it was. A key whose lines give
# different values names no one folder (the program, which would read another line than
# this script, refuses it at start-up): the variable is emptied and repeated_$1 set. A
# relative path counts from the suite's folder, written as the program writes it: the
# program's folder and "..".
read_data_path() {
  values=$(sh ./ini.sh ../../Sorvane.ini Sistemas "$1" | sed '/^$/d')
  eval "repeated_$1="
  if [ "$(printf '%s\n' "$values" | LC_ALL=C sort -u | wc -l)" -gt 1 ]; then
    eval "repeated_$1=1 $1="
    return
  fi
  value=$(printf '%s\n' "$values" | tail -n 1)
  case $value in
    '' | /*) ;;
    *) value=${Ruta%/*}/../$value ;;
  esac
  if [ -n "$value" ]; then eval "$1=\$value"; fi
}

log_line() {
  printf '%s\r\n' "$1" >> "$log"
}

# Copies the record files (*.vqf, whatever the case of the ending) of folder $1 into
# folder $2, each under its name followed by $3, overwriting. The log names every file
# copied, tells why any file or the whole folder was not copied, and ends with the count; a
# file or folder not copied sets $failed.
copy_files() {
  copied=0
  if [ ! -d "$1" ]; then
    log_line "No existe la carpeta de origen: $1"
    failed=1
  elif [ ! -d "$2" ]; then
    log_line "No existe la carpeta de destino: $2"
    failed=1
  else
    found=0
    for file in "$1"/*.[vV][qQ][fF]; do
      [ -f "$file" ] || continue
      found=$((found + 1))
      if reason=$(cp -f -- "$file" "$2/${file##*/}$3" 2>&1); then
        log_line "$file"
        copied=$((copied + 1))
      else
        log_line "No se pudo copiar $file: $reason"
        failed=1
      fi
    done
    if [ "$found" -eq 0 ]; then log_line "No hay archivos .vqf en: $1"; fi
  fi
  log_line "        $copied archivo(s) copiado(s)."
}

# One data area: $1 its title, $2 its data path, $3 its subfolder of the backup folder, $4
# not empty when its key was written with different values.
copy_area() {
  echo "$verb archivos de $1"
  log_line "$verb archivos de $1"
  log_line "$RAYA"
  if [ -n "$4" ]; then
    log_line "Ruta de datos escrita mas de una vez en Sorvane.ini, con valores distintos"
    log_line "        0 archivo(s) copiado(s)."
    failed=1
  # An empty path would mean the root folder: that area is left alone instead.
  elif [ -z "$2" ]; then
    log_line "Ruta de datos no definida en Sorvane.ini"
    log_line "        0 archivo(s) copiado(s)."
  elif [ "$direction" = backup ]; then
    copy_files "$2" "$Ruta/.nueva/$3" ''
  else
    copy_files "$Ruta/$3" "$2" .rest
  fi
  echo
}

# The restore's copies beside the live files of data folder $1, if any.
remove_restored_copies() {
  if [ -n "$1" ]; then rm -f -- "$1"/*.[vV][qQ][fF].rest; fi
}

# Puts the restore's copies in data folder $1 in place of the live files; a file not
# replaced is logged and sets $failed.
replace_live_files() {
  [ -n "$1" ] || return 0
  for copy in "$1"/*.[vV][qQ][fF].rest; do
    [ -f "$copy" ] || continue
    if ! reason=$(mv -f -- "$copy" "${copy%.rest}" 2>&1); then
      log_line "No se pudo reemplazar ${copy%.rest}: $reason"
      failed=1
    fi
  done
}

# $1 the verb of the log's section lines, $2 the log's name, $3 backup or restore. Sets
# $failed to 1 when any area was not copied whole or a live file not replaced, else 0.
copy_all_areas() {
  failed=0
  verb=$1
  log=$Ruta/$2
  direction=$3
  read_data_path Rutadatos
  read_data_path RutaDatosContabilidad
  read_data_path RutaDatosNomina
  echo "Ruta :  $Ruta"
  echo "Admin:  $Rutadatos"
  echo "Contab: $RutaDatosContabilidad"
  echo "Nomina: $RutaDatosNomina"
  echo
  # Not ": >": sh ends at once, with 2, when a special builtin's redirection fails.
  printf '' > "$log" || exit 1
  # What the settings reader says of a settings file it cannot read goes once into the log.
  if [ -z "$Rutadatos" ]; then
    sh ./ini.sh ../../Sorvane.ini Sistemas Rutadatos 2>&1 >/dev/null |
      while IFS= read -r said; do log_line "$said"; done
  fi
  if [ "$direction" = backup ]; then
    # A staging folder that cannot be emptied could lend old copies to the new backup.
    if ! rm -rf -- "$Ruta/.nueva" || [ -e "$Ruta/.nueva" ]; then
      log_line "No se pudo vaciar la carpeta $Ruta/.nueva"
      failed=1
      return
    fi
    mkdir -p "$Ruta/.nueva/Dadm" "$Ruta/.nueva/DCon01" "$Ruta/.nueva/DNom"
  else
    # Copies left beside the live files by a restore cut short.
    for data in "$Rutadatos" "$RutaDatosContabilidad" "$RutaDatosNomina"; do remove_restored_copies "$data"; done
  fi
  copy_area Administrativo "$Rutadatos" Dadm "$repeated_Rutadatos"
  copy_area Contabilidad "$RutaDatosContabilidad" DCon01 "$repeated_RutaDatosContabilidad"
  copy_area Nomina "$RutaDatosNomina" DNom "$repeated_RutaDatosNomina"
  if [ "$direction" = backup ]; then return; fi
  if [ "$failed" -ne 0 ]; then
    for data in "$Rutadatos" "$RutaDatosContabilidad" "$RutaDatosNomina"; do remove_restored_copies "$data"; done
    log_line "Los datos quedan como estaban."
    return
  fi
  for data in "$Rutadatos" "$RutaDatosContabilidad" "$RutaDatosNomina"; do replace_live_files "$data"; done
}
