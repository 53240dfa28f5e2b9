@echo off
rem Restore: copies the record files kept in the backup folder CopiasREC of the current
rem (program) folder back into the suite's three data areas, all or none, names every file
rem copied in CopiasREC\ReconverREST.log, and ends with exit code 0 when every area was
rem restored, 1 when an area could not be (and no file was replaced) or a file could not be
rem replaced, 2 when the backup folder is missing. The argument the program passes is not
rem used. Each file is copied beside the one it replaces as NAME.rest, a name that no
rem pattern *.vqf matches, not even through its short name; only when every file of every
rem area is copied do they take the live files' places, by renames. Else they are removed.
rem The data paths are held in FOR variables only, never expanded with "%" or "!", so that
rem no character of them runs as a command and each stays as written.
setlocal EnableExtensions DisableDelayedExpansion
rem The console shows and reads this script and the settings file in code page 1252, the
rem program's; the page it had is given back at the end.
set "Pagina="
for /f "tokens=2 delims=:." %%P in ('chcp') do set "Pagina=%%P"
chcp 1252 >nul 2>&1
echo ===================================
echo   SORVANE  -  Reconversion
echo   Restauracion de los datos
echo ===================================
echo.
set "Fallo=0"
cd /d CopiasREC
if errorlevel 1 goto SinCarpeta
call :Lee Rutadatos
call :Lee RutaDatosContabilidad
call :Lee RutaDatosNomina
for /f "delims=" %%R in ('cd') do echo Ruta :  %%R
call :Muestra "Admin:  " Rutadatos
call :Muestra "Contab: " RutaDatosContabilidad
call :Muestra "Nomina: " RutaDatosNomina
echo.
type nul>ReconverREST.log
rem What ini.cmd says of a settings file it cannot read goes once into the log.
if not defined Rutadatos call ini.cmd ..\..\Sorvane.ini Sistemas Rutadatos >nul 2>>ReconverREST.log
rem Copies left beside the live files by a restore cut short.
call :Quita Rutadatos
call :Quita RutaDatosContabilidad
call :Quita RutaDatosNomina
call :Copia Administrativo Rutadatos Dadm
call :Copia Contabilidad RutaDatosContabilidad DCon01
call :Copia Nomina RutaDatosNomina DNom
if %Fallo%==1 goto NoReemplaza
call :Reemplaza Rutadatos
call :Reemplaza RutaDatosContabilidad
call :Reemplaza RutaDatosNomina
goto Fin

:NoReemplaza
call :Quita Rutadatos
call :Quita RutaDatosContabilidad
call :Quita RutaDatosNomina
echo Los datos quedan como estaban.>>ReconverREST.log
goto Fin

:SinCarpeta
echo No existe la carpeta CopiasREC junto al programa.
set "Fallo=2"
goto Fin

rem Sets variable %1 to the value ini.cmd prints for key %1 of section "Sistemas", without
rem the blanks and tabs before it; a key not found leaves the variable empty. A key whose
rem lines give different values names no one folder: the program, which would read another
rem line than this script, refuses it at start-up. The variable is emptied then, and
rem Doble%1 set. Values are compared in full form, which drops the blanks after them as
rem Windows does with a name; two relative values have one base, whichever it is.
:Lee
set "%~1="
set "Doble%~1="
for /f "eol=| tokens=*" %%V in ('call ini.cmd ..\..\Sorvane.ini Sistemas %~1 2^>nul') do (
  if defined %~1 for /f "tokens=1* delims==" %%A in ('set %~1') do if /i "%%A"=="%~1" if not "%%~fB"=="%%~fV" set "Doble%~1=1"
  set "%~1=%%V"
)
if defined Doble%~1 set "%~1="
goto :eof

rem Sets Datos to the full form of the data path in variable %1, empty when %1 is not
rem defined. A relative data path counts from the suite's folder, the folder of
rem Sorvane.ini; its full form drops the blanks after it, as Windows does with a name.
:Ruta
set "Datos="
if not defined %~1 goto :eof
pushd ..\..
for /f "tokens=1* delims==" %%A in ('set %~1') do if /i "%%A"=="%~1" set "Datos=%%~fB"
popd
goto :eof

rem Removes the restore's copies beside the live files of the data path in variable %1.
:Quita
call :Ruta %~1
if not defined Datos goto :eof
for /f "tokens=1* delims==" %%A in ('set Datos') do (
  if /i "%%A"=="Datos" if exist "%%B\*.vqf.rest" del /Q "%%B\*.vqf.rest" >nul 2>&1
)
goto :eof

rem Puts the restore's copies beside the live files of the data path in variable %1 in
rem their places; a file not replaced is logged and sets Fallo. A move that failed leaves
rem its source, which tells it: wine's move sets no errorlevel.
:Reemplaza
call :Ruta %~1
if not defined Datos goto :eof
for /f "tokens=1* delims==" %%A in ('set Datos') do (
  if /i "%%A"=="Datos" if exist "%%B\*.vqf.rest" (
    for /f "eol=| delims=" %%F in ('dir /b /a-d "%%B\*.vqf.rest"') do (
      move /Y "%%B\%%F" "%%B\%%~nF" >nul 2>&1
      if exist "%%B\%%F" (
        echo No se pudo reemplazar %%B\%%~nF>>ReconverREST.log
        set "Fallo=1"
      )
    )
  )
)
goto :eof

rem Shows %1 followed by the value of variable %2.
:Muestra
if not defined %~2 echo %~1
if defined %~2 for /f "tokens=1* delims==" %%A in ('set %~2') do if /i "%%A"=="%~2" echo %~1%%B
goto :eof

rem One data area: %1 its title, %2 the variable holding its data path, %3 its subfolder of
rem the backup folder. Each file is copied beside the live one as NAME.rest.
:Copia
echo Restaurando archivos de %~1
echo Restaurando archivos de %~1>>ReconverREST.log
echo ===================================>>ReconverREST.log
set "Copiados=0"
if defined Doble%~2 (
  echo Ruta de datos escrita mas de una vez en Sorvane.ini, con valores distintos>>ReconverREST.log
  set "Fallo=1"
  goto Cuenta
)
if not defined %~2 (
  echo Ruta de datos no definida en Sorvane.ini>>ReconverREST.log
  goto Cuenta
)
call :Ruta %~2
set "SinDestino="
for /f "tokens=1* delims==" %%A in ('set Datos') do (
  if /i "%%A"=="Datos" if not exist "%%B\*" (
    echo No existe la carpeta de destino: %%B>>ReconverREST.log
    set "SinDestino=1"
  )
)
if defined SinDestino (
  set "Fallo=1"
  goto Cuenta
)
if not exist "%~3\*" (
  for %%C in ("%~3") do echo No existe la carpeta de origen: %%~fC>>ReconverREST.log
  set "Fallo=1"
  goto Cuenta
)
for %%C in ("%~3") do if not exist "%%~fC\*.vqf" echo No hay archivos .vqf en: %%~fC>>ReconverREST.log
if not exist "%~3\*.vqf" goto Cuenta
for /f "tokens=1* delims==" %%A in ('set Datos') do (
  if /i "%%A"=="Datos" (
    for /f "eol=| delims=" %%F in ('dir /b /a-d "%~3\*.vqf"') do (
      copy /Y "%~3\%%F" "%%B\%%F.rest" >nul 2>&1
      if errorlevel 1 (
        for %%C in ("%~3\%%F") do echo No se pudo copiar %%~fC>>ReconverREST.log
        set "Fallo=1"
      ) else (
        for %%C in ("%~3\%%F") do echo %%~fC>>ReconverREST.log
        set /a Copiados+=1
      )
    )
  )
)
:Cuenta
echo         %Copiados% archivo(s) copiado(s).>>ReconverREST.log
echo.
goto :eof

:Fin
if defined Pagina chcp %Pagina% >nul 2>&1
pause
exit /b %Fallo%