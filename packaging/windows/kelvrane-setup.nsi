; The setup program for sellers, built by scripts/package-windows.sh with Debian's makensis:
; a per-user install (no administrator rights) into %LOCALAPPDATA%\Programs\Kelvrane, a
; Start-menu folder, a desktop shortcut, an entry in the current user's list of programs and an
; uninstaller that removes exactly what was installed. The seller's pictures (the save folder
; 图片\Kelvrane, where the shortcuts start) and the data folder %LOCALAPPDATA%\Kelvrane stay.
;
; Defined by the script on the command line:
;   VERSION        the program's version, e.g. 6.0
;   FILE_VERSION   the same as four numbers, e.g. 6.0.0.0
;   MAKER          the maker's name
;   SOURCE         the staged program folder
;   FILES          the generated list of files to install (File lines)
;   UNFILES        the generated list of what the uninstaller removes (Delete and RMDir lines)
;   SIZE_KB        the installed size in KiB
;   ICON           the program's icon
;   OUTFILE        the setup program to write

Unicode true
; A 32-bit stub installs nothing under a 64-bit-only wine; the programs are 64-bit anyway.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Kelvrane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvrane"

Name "《Kelvrane》 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kelvrane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "Kelvrane"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${MAKER}"
VIAddVersionKey /LANG=2052 "FileDescription" "《Kelvrane》 安装程序"

!include "MUI2.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "现在打开《Kelvrane》"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

; Files of a running program cannot be replaced or deleted: rather than fail on locked files
; half-way, the setup program and the uninstaller say so first and wait for the seller to close
; it. A file that another program is running refuses to be opened for writing.
!macro WaitWhileRunning un
Function ${un}WaitWhileRunning
  retry:
  StrCpy $1 "kelvrane.exe"
  Call ${un}IsRunning
  StrCmp $0 "1" running
  StrCpy $1 "kelvrane-cli.exe"
  Call ${un}IsRunning
  StrCmp $0 "1" running
  Return
  running:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "《Kelvrane》正在运行（$1）。$\r$\n$\r$\n请先关闭它：主窗口的关闭按钮，或在屏幕右下角通知区域的程序图标上点右键，选“关闭程序”。然后点“重试”。" \
    /SD IDCANCEL IDRETRY retry
  Abort
FunctionEnd

; $0 := 1 when $INSTDIR\$1 is there and held by a running program, else 0.
Function ${un}IsRunning
  StrCpy $0 "0"
  IfFileExists "$INSTDIR\$1" 0 done
  ClearErrors
  FileOpen $2 "$INSTDIR\$1" a
  IfErrors 0 close
  StrCpy $0 "1"
  Goto done
  close:
  FileClose $2
  done:
FunctionEnd
!macroend
!insertmacro WaitWhileRunning ""
!insertmacro WaitWhileRunning "un."

; The program starts in the save folder that the shortcuts give it.
Function StartProgram
  SetOutPath "$PICTURES\Kelvrane"
  Exec '"$INSTDIR\kelvrane.exe"'
FunctionEnd

Section "Kelvrane"
  SetShellVarContext current
  Call WaitWhileRunning
  ; An older install goes first, through its own uninstaller, so that none of its files stays
  ; behind; its uninstaller is run in place (_?=) and waited for.
  IfFileExists "$INSTDIR\uninstall.exe" 0 fresh
  ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  Delete "$INSTDIR\uninstall.exe"
  fresh:

  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The save folder at start: where the shortcuts start the program.
  CreateDirectory "$PICTURES\Kelvrane"
  SetOutPath "$PICTURES\Kelvrane"
  CreateDirectory "$SMPROGRAMS\Kelvrane"
  CreateShortcut "$SMPROGRAMS\Kelvrane\Kelvrane.lnk" "$INSTDIR\kelvrane.exe"
  CreateShortcut "$SMPROGRAMS\Kelvrane\使用说明.lnk" "$INSTDIR\使用说明.txt"
  CreateShortcut "$SMPROGRAMS\Kelvrane\卸载 Kelvrane.lnk" "$INSTDIR\uninstall.exe"
  CreateShortcut "$DESKTOP\Kelvrane.lnk" "$INSTDIR\kelvrane.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "《Kelvrane》 图片批量下载器"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelvrane.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  Call un.WaitWhileRunning
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$DESKTOP\Kelvrane.lnk"
  Delete "$SMPROGRAMS\Kelvrane\Kelvrane.lnk"
  Delete "$SMPROGRAMS\Kelvrane\使用说明.lnk"
  Delete "$SMPROGRAMS\Kelvrane\卸载 Kelvrane.lnk"
  RMDir "$SMPROGRAMS\Kelvrane"
  ; Only the installed files, and their folders when nothing else is left in them.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
