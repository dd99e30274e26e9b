; Installer of the Windows tool (`make windows-package`): the licence page, both programs, the
; README and the licence under Program Files, a Start-menu entry, "Open with" for map files, an
; entry in Installed apps. A 64-bit installer, as the programs are 64-bit ones.
; makensis -DVERSION=1.06 -DSOURCE=folder -DICON=file.ico -DOUTFILE=setup.exe installer.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define APP "TCU Tuner"
!define KEY "TCUTuner"
!define PROGID "TCUTuner.MapFile"
!define UNINSTALL "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"
InstallDirRegKey HKLM "Software\${KEY}" "InstallDir"
RequestExecutionLevel admin

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${SOURCE}/LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${SOURCE}/tcu-tuner.exe"
  File "${SOURCE}/tcu-cli.exe"
  File "${SOURCE}/README.md"
  File "${SOURCE}/LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\${KEY}" "InstallDir" "$INSTDIR"

  ; The window keeps "COMPORT.txt" and writes "PC MAP.txt" in its working folder, which must be
  ; writable: the shared Documents folder, not Program Files.
  SetShellVarContext all
  SetOutPath "$DOCUMENTS"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\tcu-tuner.exe" "" "$INSTDIR\tcu-tuner.exe" 0
  SetOutPath "$INSTDIR"

  ; Map files carry the extension .txt. The tool is offered under "Open with" for them and
  ; for its own file type; plain text files stay with the editor they open in now.
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "TCU map file"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\tcu-tuner.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tcu-tuner.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\.txt\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKLM "Software\Classes\Applications\tcu-tuner.exe" "FriendlyAppName" "${APP}"
  WriteRegStr HKLM "Software\Classes\Applications\tcu-tuner.exe\SupportedTypes" ".txt" ""
  WriteRegStr HKLM "Software\Classes\Applications\tcu-tuner.exe\shell\open\command" "" '"$INSTDIR\tcu-tuner.exe" "%1"'

  WriteRegStr HKLM "${UNINSTALL}" "DisplayName" "${APP}"
  WriteRegStr HKLM "${UNINSTALL}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL}" "DisplayIcon" "$INSTDIR\tcu-tuner.exe,0"
  WriteRegStr HKLM "${UNINSTALL}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL}" "NoRepair" 1
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\${APP}.lnk"
  DeleteRegValue HKLM "Software\Classes\.txt\OpenWithProgids" "${PROGID}"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegKey HKLM "Software\Classes\Applications\tcu-tuner.exe"
  DeleteRegKey HKLM "${UNINSTALL}"
  DeleteRegKey HKLM "Software\${KEY}"
  Delete "$INSTDIR\tcu-tuner.exe"
  Delete "$INSTDIR\tcu-cli.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
