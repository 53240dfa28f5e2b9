@echo off
rem Backup: copies the record files of the suite's three data areas into the staging folder
rem .nueva of the backup folder CopiasREC of the current (program) folder, made afresh (the
rem program puts it in place of the previous backup once it has checked it), names every
rem file copied in CopiasREC\ReconverBCK.log, and ends with exit code 0 when every area was
rem copied, 1 when an area could not be, 2 when the backup folder is missing. The argument
rem the program passes is not used.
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
echo   Copia de respaldo de los datos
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
type nul>ReconverBCK.log
rem What ini.cmd says of a settings file it cannot read goes once into the log.
if not defined Rutadatos call ini.cmd ..\..\Sorvane.ini Sistemas Rutadatos >nul 2>>ReconverBCK.log
rem A staging folder that cannot be emptied could lend old copies to the new backup.
if exist .nueva\* rd /s /q .nueva >nul 2>&1
if exist .nueva\* goto SinVaciar
md .nueva\Dadm
md .nueva\DCon01
md .nueva\DNom
call :Copia Administrativo Rutadatos .nueva\Dadm
call :Copia Contabilidad RutaDatosContabilidad .nueva\DCon01
call :Copia Nomina RutaDatosNomina .nueva\DNom
goto Fin

:SinVaciar
for %%C in (".nueva") do echo No se pudo vaciar la carpeta %%~fC>>ReconverBCK.log
set "Fallo=1"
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

rem Shows %1 followed by the value of variable %2.
:Muestra
if not defined %~2 echo %~1
if defined %~2 for /f "tokens=1* delims==" %%A in ('set %~2') do if /i "%%A"=="%~2" echo %~1%%B
goto :eof

rem One data area: %1 its title, %2 the variable holding its data path, %3 its folder in
rem the backup folder. A relative data path counts from the suite's folder, the folder of
rem Sorvane.ini; its full form drops the blanks after it, as Windows does with a name.
:Copia
echo Copiando archivos de %~1
echo Copiando archivos de %~1>>ReconverBCK.log
echo ===================================>>ReconverBCK.log
set "Copiados=0"
if defined Doble%~2 (
  echo Ruta de datos escrita mas de una vez en Sorvane.ini, con valores distintos>>ReconverBCK.log
  set "Fallo=1"
  goto Cuenta
)
if not defined %~2 (
  echo Ruta de datos no definida en Sorvane.ini>>ReconverBCK.log
  goto Cuenta
)
set "Datos="
pushd ..\..
for /f "tokens=1* delims==" %%A in ('set %~2') do if /i "%%A"=="%~2" set "Datos=%%~fB"
popd
if not exist "%~3\*" (
  for %%C in ("%~3") do echo No existe la carpeta de destino: %%~fC>>ReconverBCK.log
  set "Fallo=1"
  goto Cuenta
)
for /f "tokens=1* delims==" %%A in ('set Datos') do (
  if /i "%%A"=="Datos" (
    if not exist "%%B\*" (
      echo No existe la carpeta de origen: %%B>>ReconverBCK.log
      set "Fallo=1"
    )
    if exist "%%B\*" if not exist "%%B\*.vqf" echo No hay archivos .vqf en: %%B>>ReconverBCK.log
    if exist "%%B\*.vqf" (
      for /f "eol=| delims=" %%F in ('dir /b /a-d "%%B\*.vqf"') do (
        copy /Y "%%B\%%F" "%~3\%%F" >nul 2>&1
        if errorlevel 1 (
          echo No se pudo copiar %%B\%%F>>ReconverBCK.log
          set "Fallo=1"
        ) else (
          echo %%B\%%F>>ReconverBCK.log
          set /a Copiados+=1
        )
      )
    )
  )
)
:Cuenta
echo         %Copiados% archivo(s) copiado(s).>>ReconverBCK.log
echo.
goto :eof

:Fin
if defined Pagina chcp %Pagina% >nul 2>&1
pause
exit /b %Fallo%