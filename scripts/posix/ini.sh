#!/bin/sh
# Prints the value of one key of one section of a settings file, a line for every match.
#   sh ini.sh FILE SECTION KEY     (SECTION without its brackets)
# Lines end with CR LF, LF or CR alone, and a UTF-8 byte-order mark before the first line
# is no part of it. Empty lines and lines that begin with ";" are skipped. A line that
# begins with "[" opens a section, named by the whole line as written. Any other line is
# KEY=VALUE; the section and the key match without regard to case, as the program reads
# them. The value is read as the program reads it (docs/suite-settings.md): everything
# after the first "=", without the blanks and tabs around it, its code page 1252 bytes
# turned into UTF-8. A value holding a byte the code page leaves undefined is not printed,
# and neither is anything of a file saved as UTF-16.
LC_ALL=C
export LC_ALL
if [ ! -r "$1" ]; then
  echo "No se puede leer el archivo: $1" >&2
  exit 1
fi
# A file saved as UTF-16 ("as Unicode") has a NUL byte beside every character: no line of
# it reads as a section or a key. Said, and nothing printed.
case $(od -An -tx1 -N2 "$1" | tr -d ' \n') in
  fffe | feff)
    echo "$1: está guardado como Unicode (UTF-16); guárdelo como texto ANSI con fines de línea CR LF." >&2
    exit 1
    ;;
esac

# A pattern that matches $1 with its letters in any case and every other character as
# itself.
any_case() {
  rest=$1
  pattern=
  while [ -n "$rest" ]; do
    c=${rest%"${rest#?}"}
    rest=${rest#?}
    case $c in
      [a-zA-Z]) pattern="$pattern[$(printf '%s' "$c" | tr a-z A-Z)$(printf '%s' "$c" | tr A-Z a-z)]" ;;
      *) pattern="$pattern\\$c" ;;
    esac
  done
  printf '%s' "$pattern"
}

section=$(any_case "[$2]")
key=$(any_case "$3")
blanks=' 	'
current=
tr '\r' '\n' <"$1" | sed '1s/^\xEF\xBB\xBF//' | while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    '' | ';'*) continue ;;
    '['*) current=$line; continue ;;
  esac
  # shellcheck disable=SC2254  # the patterns match without regard to case
  case $current in
    $section) ;;
    *) continue ;;
  esac
  # shellcheck disable=SC2254
  case $line in
    $key=*) ;;
    *) continue ;;
  esac
  value=${line#*=}
  value=${value#"${value%%[!$blanks]*}"}
  value=${value%"${value##*[!$blanks]}"}
  if utf8=$(printf '%s' "$value" | iconv -f CP1252 -t UTF-8 2>/dev/null); then
    printf '%s\n' "$utf8"
  else
    echo "El valor de $3 tiene un byte que la página de códigos 1252 no define" >&2
  fi
done
