@echo off
rem Clean-up of the backup folder it is run from: deletes the copies in Dadm, DCon01 and
rem DNom and leaves both logs empty.
rem The logs emptied are the ones in this folder, where the copy scripts write them and
rem the program reads them: the folder above it holds no log.
echo ===================================
echo LIMPIA VALORES
echo ===================================
del /Q Dadm\*.*
del /Q DCon01\*.*
del /Q DNom\*.*
del /Q ReconverBCK.log ReconverREST.log
type nul> ReconverBCK.log
type nul> ReconverREST.log
pause