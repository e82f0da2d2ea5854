; The per-user installer: the program's folder under %LOCALAPPDATA%\Programs\Peoplex, a Start-menu
; entry, and an uninstaller that takes the program away and leaves the data in %APPDATA%\Peoplex.
; makensis gets VERSION, DIST (the folder of the files), ICON and OUTFILE from the build.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

Name "Peoplex ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Peoplex"
Icon "${ICON}"
UninstallIcon "${ICON}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Peoplex"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Peoplex"
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Started in its own folder, the program keeps its data in %APPDATA%\Peoplex.
  CreateShortcut "$SMPROGRAMS\Peoplex.lnk" "$INSTDIR\peoplex.exe" "" "$INSTDIR\peoplex.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Peoplex"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\peoplex.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Peoplex.lnk"
  Delete "$INSTDIR\peoplex.exe"
  Delete "$INSTDIR\peoplex-convert.exe"
  Delete "$INSTDIR\peoplex-window.dll"
  Delete "$INSTDIR\peoplex-print-queue.dll"
  Delete "$INSTDIR\EGAVGA.BGI"
  Delete "$INSTDIR\TRIP.CHR"
  Delete "$INSTDIR\LITT.CHR"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
