; The Windows installer of kalnor (NSIS 3, Unicode, in Japanese). Built by scripts/windows-package,
; which defines VERSION, STAGE (the portable folder), FILES and UNFILES (what to install and to
; remove, one line per file), OUTFILE, SIGN (the command that signs a program in place, when a
; certificate is given) and UNINSTALLER_COPY (where a copy of the signed uninstaller goes).
;   setup.exe [/S] [/AllUsers | /CurrentUser] [/D=folder]
;   uninstall.exe [/S]
; A 64-bit installer for the 64-bit program (it also runs where only 64-bit Wine is).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define APP kalnor
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kalnor"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "kalnor"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
; After each choice of mode, which sets the mode's default folder.
!define MULTIUSER_INSTALLMODE_FUNCTION KeepFolderGiven
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh

Name "kalnor ${VERSION}"
OutFile "${OUTFILE}"
!uninstfinalize '"${SIGN}" "%1" && cp "%1" "${UNINSTALLER_COPY}"' = 0
!finalize '"${SIGN}" "%1"' = 0
BrandingText "kalnor ${VERSION}"

!define MUI_ICON "${STAGE}\..\kalnor.ico"
!define MUI_UNICON "${STAGE}\..\kalnor.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kalnor.exe"
!define MUI_FINISHPAGE_RUN_TEXT "kalnor を起動する"

!insertmacro MUI_PAGE_LICENSE "${STAGE}\..\license-page.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "kalnor"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "kalnor セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "kalnor developers"

; The folder /D= names (NSIS puts it into $INSTDIR before .onInit), which no mode's default or
; earlier installation replaces.
Var FolderGiven

Function .onInit
  StrCpy $FolderGiven $INSTDIR
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function KeepFolderGiven
  ${If} $FolderGiven != ""
    StrCpy $INSTDIR $FolderGiven
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "kalnor (必須)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The programs list of the system.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "kalnor ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kalnor.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "kalnor developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "スタートメニュー" SecStartMenu
  CreateShortcut "$SMPROGRAMS\kalnor.lnk" "$INSTDIR\kalnor.exe" "" "$INSTDIR\kalnor.exe" 0
SectionEnd

; kalnor is a resident program: with "トレイにアイコンで起動" it starts in the notification area.
Section /o "Windows 起動時に開始" SecAutostart
  WriteRegStr SHCTX "${RUN_KEY}" "kalnor" '"$INSTDIR\kalnor.exe"'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "数式電卓 kalnor の本体です。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartMenu} "スタートメニューに kalnor を登録します。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "Windows にサインインしたときに kalnor を起動します。常駐させるときに選んでください。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Every file the installer wrote goes; the user's settings (%APPDATA%\kalnor) stay.
Section "Uninstall"
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\kalnor.lnk"
  DeleteRegValue SHCTX "${RUN_KEY}" "kalnor"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
