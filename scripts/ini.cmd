@echo off
rem Prints the value of one key of one section of a settings file, a line for every match.
rem   ini.cmd FILE SECTION KEY     (SECTION without its brackets)
rem Empty lines and lines that begin with ";" are skipped. A line that begins with "["
rem (after a UTF-8 byte-order mark on the first line) opens a section; the section asked
rem for is the line "[SECTION]", in any case. Any other line is KEY=VALUE: the key is the
rem text before the first "=" and matches without regard to case, as the program reads it;
rem the value, everything after the "=", is printed as it stands (the calling scripts drop
rem the blanks around it). A line's text is only ever held in FOR variables, which the
rem command processor neither expands again nor parses, so that no character of it runs
rem as a command and "!", "%" and "^" stay as written.
setlocal EnableExtensions DisableDelayedExpansion
set "dentro="
set "primera=1"
set "sinfin="
for /f "usebackq eol=; tokens=1* delims==" %%A in ("%~1") do (
  set "inicio=%%A"
  call :Cabecera
  if defined cabecera set "dentro="
  if defined cabecera if not "%%B"=="" set "sinfin=1"
  if defined cabecera if not defined marca if /i "%%A"=="[%~2]" if "%%B"=="" set "dentro=1"
  if defined marca if "%%B"=="" for /f "tokens=1* delims=[" %%X in ('set inicio') do if /i "[%%Y"=="[%~2]" set "dentro=1"
  if not defined cabecera if defined dentro if /i "%%A"=="%~3" if not "%%B"=="" echo.%%B
  set "primera="
)
rem cmd ends a line at LF only: in a file whose lines end with CR alone, the first section
rem header runs on into the keys after it, and is a header with "=" in it. Said once, on
rem the error output, as the cause of every key not found.
if defined sinfin echo %~1: sus lineas terminan solo con CR, que cmd no separa; guardelo como texto ANSI con fines de linea CR LF.>&2
exit /b 0

rem Sets cabecera when the line's first character is "[". Only that one character is
rem expanded, so nothing of the line can run; a quote in its place is made harmless first.
rem The first line may begin with a UTF-8 byte-order mark, three characters in code page
rem 1252: a first line whose fourth character is "[" is a header too, and sets marca.
:Cabecera
set "cabecera="
set "marca="
if not defined inicio goto :eof
set "c=%inicio:~0,1%"
if not defined c goto :eof
set "c=%c:"=_%"
if "%c%"=="[" set "cabecera=1"
if defined cabecera goto :eof
if not defined primera goto :eof
set "c=%inicio:~3,1%"
if not defined c goto :eof
set "c=%c:"=_%"
if "%c%"=="[" set "cabecera=1"
if defined cabecera set "marca=1"
goto :eof