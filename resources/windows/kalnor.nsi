; The Windows installer of kalnor (NSIS 3, Unicode, in Japanese). Built by scripts/windows-package,
; which defines VERSION, STAGE (the portable folder), FILES, UNFILES and UNFOLDERS (what to
; install, and the files and folders to remove, one line each), ENDKALNOR (the helper that ends a
; running kalnor: platform/os/win/endkalnor.cpp), OUTFILE, SIGN (the command that signs a program
; in place, when a certificate is given) and UNINSTALLER_COPY (where a copy of the signed
; uninstaller goes). Exit codes: 0 done, 1 cancelled, 2 stopped with nothing changed.
;   setup.exe [/S] [/AllUsers | /CurrentUser] [/Autostart=1 | /Autostart=0]
;             [/Hotkey=1 | /Hotkey=0] [/KeepOther] [/D=folder]
;   uninstall.exe [/S]
; A 64-bit installer for the 64-bit program (it also runs where only 64-bit Wine is).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
; A file that cannot be written stops the install (retry or cancel) and is never skipped, also
; silently, where the install then ends with exit code 2.
AllowSkipFiles off

!define APP kalnor
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kalnor"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

; Both run as the user who starts them, so that an install for this user never asks for an
; administrator (nor starts kalnor elevated from its last page); an installation for all users
; restarts itself elevated, as Windows asks the user (RunElevated).
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include Sections.nsh

; The Start-menu entry: its name and description carry what a search for 電卓 or かるのる finds.
!define LINK "kalnor (数式電卓 かるのる).lnk"
!define LINK_BEFORE "kalnor.lnk" ; its name up to 1.0.0
!define LINK_TEXT "数式電卓 かるのる: 式を打ち込んでそのまま計算する電卓"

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

Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_LICENSE "${STAGE}\..\license-page.txt"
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

; An installation is for all users (HKLM, Program Files, the all-users Start menu) or for this
; user (HKCU, %LOCALAPPDATA%\Programs): $Mode, with SHCTX and the shell folders set to match.
Var Mode
Var Admin ; 1 when this process may write for all users
Var Params
; The folder /D= names (NSIS puts it into $INSTDIR before .onInit), which no mode's default or
; earlier installation replaces.
Var FolderGiven
Var ModeGiven ; 1 when /AllUsers or /CurrentUser chose the mode
Var ModePage.AllUsers
; The other mode's installation, when there is one.
Var OtherMode
Var OtherDir

!macro ModeFunctions UN
Function ${UN}UseAllUsers
  StrCpy $Mode AllUsers
  SetShellVarContext all
FunctionEnd

Function ${UN}UseCurrentUser
  StrCpy $Mode CurrentUser
  SetShellVarContext current
FunctionEnd

; Whether this process runs elevated (an administrator's full rights), which writing for all
; users needs.
Function ${UN}CheckAdmin
  System::Call 'shell32::IsUserAnAdmin() i .r0'
  StrCpy $Admin 0
  ${If} $0 <> 0
    StrCpy $Admin 1
  ${EndIf}
FunctionEnd

; Runs $1 with the parameters $2 elevated (the "runas" verb: Windows asks the user), waits for it
; and leaves its exit code in $0, or "" when it did not start (the user said no). The process
; started so is told by /Elevated, so that it never asks again.
Function ${UN}RunElevated
  ; SHELLEXECUTEINFOW, 64-bit: SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC, SW_SHOWNORMAL.
  System::Call '*(i 112, i 0x140, p $HWNDPARENT, w "runas", w r1, w "/Elevated $2", p 0, i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .r3'
  System::Call 'shell32::ShellExecuteExW(p r3) i .r0'
  ${If} $0 <> 0
    System::Call '*$3(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r4)'
    System::Call 'kernel32::WaitForSingleObject(p r4, i -1) i'
    System::Call 'kernel32::GetExitCodeProcess(p r4, *i .r0) i'
    System::Call 'kernel32::CloseHandle(p r4) i'
  ${Else}
    StrCpy $0 ""
  ${EndIf}
  System::Free $3
FunctionEnd

; A folder as Windows names it in full (no 8.3 names), for comparing two folders: the path on
; the stack is replaced; one that does not exist stays as it is.
Function ${UN}LongPath
  Exch $0
  Push $1
  Push $2
  System::Call 'kernel32::GetLongPathNameW(w r0, w .r1, i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 <> 0
    StrCpy $0 $1
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

!macroend
!insertmacro ModeFunctions ""
!insertmacro ModeFunctions "un."

; Whether a switch is on the command line (the error flag clear when it is).
!macro HasSwitch UN SWITCH
  ClearErrors
  ${${UN}GetOptions} $Params "${SWITCH}" $0
!macroend

; A kalnor running from $INSTDIR is asked to end as at the end of a session, which writes its
; settings, and waited for; then no program or DLL of the folder may be in use. Where that fails
; the user is asked to end it and try again; a silent run stops with exit code 2, before it has
; changed anything.
!macro EndRunningFunction UN
Function ${UN}EndRunning
  InitPluginsDir
  File "/oname=$PLUGINSDIR\endkalnor.exe" "${ENDKALNOR}"
  again:
  ClearErrors
  ExecWait '"$PLUGINSDIR\endkalnor.exe" "$INSTDIR"' $0
  ${If} ${Errors}
    StrCpy $0 1
  ${EndIf}
  ${If} $0 == 0
    Return
  ${ElseIf} $0 == 3
    StrCpy $1 "$INSTDIR のプログラムを、ほかのプログラムが使っています。"
  ${Else}
    StrCpy $1 "$INSTDIR の kalnor が起動していて、終了しませんでした。"
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$1$\r$\n$\r$\nkalnor を終了してから [再試行] を押してください。" /SD IDCANCEL IDRETRY again
  DetailPrint $1
  SetErrorLevel 2
  Abort
FunctionEnd
!macroend
!insertmacro EndRunningFunction ""
!insertmacro EndRunningFunction "un."

; The mode's default folder, or its earlier installation's, or the one /D= named.
Function ChooseFolder
  ${If} $Mode == AllUsers
    StrCpy $INSTDIR "$PROGRAMFILES64\kalnor"
  ${Else}
    GetKnownFolderPath $INSTDIR {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; FOLDERID_UserProgramFiles
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs"
    ${EndIf}
    StrCpy $INSTDIR "$INSTDIR\kalnor"
  ${EndIf}
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
  ${If} $FolderGiven != ""
    StrCpy $INSTDIR $FolderGiven
  ${EndIf}
FunctionEnd

; An installation for all users needs this process elevated: unless it is, the installer starts
; itself again elevated, with the mode and the folder chosen, and ends with that one's exit code.
Function ElevateForAllUsers
  ${If} $Admin == 1
    Return
  ${EndIf}
  !insertmacro HasSwitch "" "/Elevated"
  ${If} ${Errors}
    StrCpy $1 $EXEPATH
    StrCpy $2 "/AllUsers"
    IfSilent 0 +2
      StrCpy $2 "$2 /S"
    !insertmacro HasSwitch "" "/KeepOther"
    ${IfNot} ${Errors}
      StrCpy $2 "$2 /KeepOther"
    ${EndIf}
    ClearErrors
    ${GetOptions} $Params "/Autostart=" $0
    ${IfNot} ${Errors}
      StrCpy $2 "$2 /Autostart=$0"
    ${EndIf}
    ClearErrors
    ${GetOptions} $Params "/Hotkey=" $0
    ${IfNot} ${Errors}
      StrCpy $2 "$2 /Hotkey=$0"
    ${EndIf}
    ${If} $FolderGiven != ""
      StrCpy $2 "$2 /D=$FolderGiven" ; last, as NSIS wants it
    ${EndIf}
    HideWindow
    Call RunElevated
    ${If} $0 != ""
      SetErrorLevel $0
      Quit
    ${EndIf}
  ${EndIf}
  MessageBox MB_ICONSTOP "すべてのユーザー用にインストールするには、管理者の権限が必要です。" /SD IDOK
  SetErrorLevel 2
  Quit
FunctionEnd

; The mode: /AllUsers or /CurrentUser, else the mode of the one earlier installation there is
; (this user's first), else this user.
Function .onInit
  StrCpy $FolderGiven $INSTDIR
  ${GetParameters} $Params
  Call CheckAdmin
  StrCpy $ModeGiven 1
  Call UseCurrentUser
  !insertmacro HasSwitch "" "/AllUsers"
  ${IfNot} ${Errors}
    Call UseAllUsers
  ${Else}
    !insertmacro HasSwitch "" "/CurrentUser"
    ${If} ${Errors}
      StrCpy $ModeGiven 0
      ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $0 == ""
      ${AndIf} $1 != ""
        Call UseAllUsers
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ; Chosen without the mode page: elevated now, if it must be.
  ${If} $Mode == AllUsers
    ${If} $ModeGiven == 1
    ${OrIf} ${Silent}
      Call ElevateForAllUsers
    ${EndIf}
  ${EndIf}
  Call ChooseFolder
  Call ChooseAutostart
  Call ChooseHotkey
FunctionEnd

; Not when a switch chose.
Function ModePage
  ${If} $ModeGiven == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "インストールの種類" "kalnor を使うユーザーを選んでください。"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "kalnor をこのユーザーだけが使うか、このコンピューターのすべてのユーザーが使うかを選んでください。"
  Pop $0
  ${NSD_CreateRadioButton} 10u 32u -10u 12u "このユーザーだけ"
  Pop $1
  ${NSD_CreateRadioButton} 10u 50u -10u 12u "このコンピューターのすべてのユーザー (管理者の権限が要ります)"
  Pop $ModePage.AllUsers
  ${If} $Mode == AllUsers
    ${NSD_Check} $ModePage.AllUsers
  ${Else}
    ${NSD_Check} $1
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModePage.AllUsers $0
  ${If} $0 == ${BST_CHECKED}
    Call UseAllUsers
    Call ElevateForAllUsers
  ${Else}
    Call UseCurrentUser
  ${EndIf}
  Call ChooseFolder
  Call ChooseAutostart
  Call ChooseHotkey
FunctionEnd

; An earlier installation that would leave a second kalnor in the programs list or the Start menu
; goes first: one of this mode in another folder (this install moves it), and one of the other
; mode, asked when interactive and silently unless /KeepOther. Its own uninstaller removes it,
; run from a copy so that it can remove itself, with its mode said (older uninstallers did not
; find it themselves).
Function RemoveEarlier
  ReadRegStr $OtherDir SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $OtherDir != ""
    Push $OtherDir
    Call LongPath
    Pop $0
    Push $INSTDIR
    Call LongPath
    Pop $1
    ${If} $0 != $1
      StrCpy $OtherMode $Mode
      StrCpy $1 "以前の"
      Call RemoveCopy
    ${EndIf}
  ${EndIf}
  ${If} $Mode == AllUsers
    StrCpy $OtherMode CurrentUser
    ReadRegStr $OtherDir HKCU "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $1 "このユーザー用の"
    StrCpy $2 "すべてのユーザー用"
  ${Else}
    StrCpy $OtherMode AllUsers
    ReadRegStr $OtherDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $1 "すべてのユーザー用の"
    StrCpy $2 "このユーザー用"
  ${EndIf}
  ${If} $OtherDir == ""
    Return
  ${EndIf}
  !insertmacro HasSwitch "" "/KeepOther"
  ${IfNot} ${Errors}
    DetailPrint "$1 kalnor ($OtherDir) はそのままにします (/KeepOther)。"
    Return
  ${EndIf}
  MessageBox MB_YESNOCANCEL|MB_ICONQUESTION "$1 kalnor が $OtherDir にインストールされています。$\r$\n$\r$\nそれを削除してから、$2にインストールしますか? (設定はそのまま残ります)$\r$\n$\r$\n[いいえ] を選ぶと両方が残り、プログラムの一覧とスタートメニューに kalnor が二つ並びます。" /SD IDYES IDYES remove IDNO keep
  SetErrorLevel 1
  Quit
  keep:
    Return
  remove:
  Call RemoveCopy
FunctionEnd

; Removes the installation of $OtherMode in $OtherDir ($1 names it in messages).
Function RemoveCopy
  DetailPrint "$1 kalnor ($OtherDir) を削除しています..."
  ${If} ${FileExists} "$OtherDir\uninstall.exe"
    InitPluginsDir
    CopyFiles /SILENT "$OtherDir\uninstall.exe" "$PLUGINSDIR\uninstall-other.exe"
    ClearErrors
    ExecWait '"$PLUGINSDIR\uninstall-other.exe" /S /$OtherMode _?=$OtherDir' $0
    ${If} ${Errors}
    ${OrIf} $0 <> 0
      MessageBox MB_ICONSTOP "$1 kalnor ($OtherDir) を削除できませんでした。" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${Else}
    ; Only its entry is left: it goes.
    ${If} $OtherMode == AllUsers
      DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${Else}
      DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "kalnor (必須)" SecProgram
  SectionIn RO
  Call RemoveEarlier
  Call EndRunning
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The programs list of the system.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "kalnor ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kalnor.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "kalnor developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\kalnor.html"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  Delete "$SMPROGRAMS\${LINK_BEFORE}"
SectionEnd

Section "スタートメニュー" SecStartMenu
  CreateShortcut "$SMPROGRAMS\${LINK}" "$INSTDIR\kalnor.exe" "" "$INSTDIR\kalnor.exe" 0 \
    SW_SHOWNORMAL "" "${LINK_TEXT}"
SectionEnd

; Off unless chosen (or chosen by the earlier installation of this mode), since Ctrl+Alt+K may be
; another program's key: the Start-menu entry becomes kalnor.exe --toggle with that key, which
; brings kalnor up with the keyboard in it, and sends it away when it is the active window.
Section /o "ショートカットキー (Ctrl+Alt+K)" SecHotkey
  ${If} ${SectionIsSelected} ${SecStartMenu}
    CreateShortcut "$SMPROGRAMS\${LINK}" "$INSTDIR\kalnor.exe" "--toggle" "$INSTDIR\kalnor.exe" \
      0 SW_SHOWNORMAL "ALT|CONTROL|K" "${LINK_TEXT}"
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "Hotkey" 1
SectionEnd

Section "-HotkeyValue"
  ${IfNot} ${SectionIsSelected} ${SecHotkey}
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" "Hotkey"
  ${EndIf}
SectionEnd

; kalnor is a resident program: with "トレイにアイコンで起動" it starts in the notification area.
Section /o "Windows 起動時に開始" SecAutostart
  WriteRegStr SHCTX "${RUN_KEY}" "kalnor" '"$INSTDIR\kalnor.exe"'
SectionEnd

; Left unchecked, the Run value an earlier install wrote goes.
Section "-RunValue"
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue SHCTX "${RUN_KEY}" "kalnor"
  ${EndIf}
SectionEnd

; "Start with Windows" as /Autostart=1 or /Autostart=0 says, else as the earlier installation
; of this mode had it (its Run value), else off.
Function ChooseAutostart
  ClearErrors
  ${GetOptions} $Params "/Autostart=" $0
  ${If} ${Errors}
    ReadRegStr $0 SHCTX "${RUN_KEY}" "kalnor"
    ${If} $0 != ""
      StrCpy $0 1
    ${EndIf}
  ${EndIf}
  ${If} $0 == 1
    !insertmacro SelectSection ${SecAutostart}
  ${Else}
    !insertmacro UnselectSection ${SecAutostart}
  ${EndIf}
FunctionEnd

; The shortcut key as /Hotkey=1 or /Hotkey=0 says, else as the earlier installation of this mode
; had it, else off.
Function ChooseHotkey
  ClearErrors
  ${GetOptions} $Params "/Hotkey=" $0
  ${If} ${Errors}
    ReadRegDWORD $0 SHCTX "${UNINSTALL_KEY}" "Hotkey"
  ${EndIf}
  ${If} $0 == 1
    !insertmacro SelectSection ${SecHotkey}
  ${Else}
    !insertmacro UnselectSection ${SecHotkey}
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "数式電卓 kalnor の本体です。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartMenu} "スタートメニューに kalnor を登録します。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecHotkey} "Ctrl+Alt+K で kalnor を呼び出し、もう一度押すと隠します (スタートメニューの項目のショートカットキー)。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "Windows にサインインしたときに kalnor を起動します。常駐させるときに選んでください。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The InstallLocation a mode's programs-list entry names, in full ("" when there is none).
Function un.RegisteredIn
  Exch $0
  ${If} $0 == AllUsers
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${Else}
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $0 != ""
    Push $0
    Call un.LongPath
    Pop $0
  ${EndIf}
  Exch $0
FunctionEnd

; The uninstaller removes the installation it belongs to, however it is started: the one whose
; programs-list entry names its own folder ($INSTDIR, from _?= or where it was started), in
; HKLM for all users or in HKCU for this user. A folder no entry names (its entry already gone)
; takes the mode /AllUsers or /CurrentUser says, this user's by default, and its entries stay.
; One for all users starts itself again elevated unless it is.
Var Registered
Var OwnFolder ; $INSTDIR in full

Function un.onInit
  ${GetParameters} $Params
  Call un.CheckAdmin
  Push $INSTDIR
  Call un.LongPath
  Pop $OwnFolder
  StrCpy $3 $OwnFolder
  Push AllUsers
  Call un.RegisteredIn
  Pop $4
  Push CurrentUser
  Call un.RegisteredIn
  Pop $5
  StrCpy $Registered 1
  !insertmacro HasSwitch un. "/CurrentUser"
  ${If} $4 == $3
  ${AndIf} $5 == $3
  ${AndIfNot} ${Errors}
    Call un.UseCurrentUser ; both entries name this folder: as the switch says
  ${ElseIf} $4 == $3
    Call un.UseAllUsers
  ${ElseIf} $5 == $3
    Call un.UseCurrentUser
  ${Else}
    StrCpy $Registered 0
    Call un.UseCurrentUser
    !insertmacro HasSwitch un. "/AllUsers"
    ${IfNot} ${Errors}
      Call un.UseAllUsers
    ${EndIf}
  ${EndIf}
  ${If} $Mode == AllUsers
  ${AndIf} $Admin != 1
    !insertmacro HasSwitch un. "/Elevated"
    ${If} ${Errors}
      StrCpy $1 $EXEPATH
      StrCpy $2 "/AllUsers"
      IfSilent 0 +2
        StrCpy $2 "$2 /S"
      StrCpy $2 "$2 _?=$INSTDIR" ; last, as NSIS wants it
      HideWindow
      Call un.RunElevated
      ${If} $0 != ""
        SetErrorLevel $0
        Quit
      ${EndIf}
    ${EndIf}
    MessageBox MB_ICONSTOP "すべてのユーザー用の kalnor を削除するには、管理者の権限が必要です。" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; Every file the installer wrote goes, and every entry of this installation: its programs-list
; entry, its Start-menu entry, its Run value (only one that starts this folder's kalnor.exe).
; The user's settings (%APPDATA%\kalnor) stay. A file that cannot be removed keeps
; uninstall.exe and the entries, so that the uninstall can be run again.
Section "Uninstall"
  Call un.EndRunning
  ClearErrors
  !include "${UNFILES}"
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "$INSTDIR の一部のファイルを削除できませんでした。kalnor を終了してから、もう一度アンインストールしてください。" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  !include "${UNFOLDERS}"
  RMDir "$INSTDIR"
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $Registered == 1
  ${OrIf} $0 == ""
    Delete "$SMPROGRAMS\${LINK}"
    Delete "$SMPROGRAMS\${LINK_BEFORE}"
  ${EndIf}
  ${If} $Registered == 1
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  ReadRegStr $0 SHCTX "${RUN_KEY}" "kalnor"
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 -1 1
  ${EndIf}
  ${GetParent} $0 $0
  Push $0
  Call un.LongPath
  Pop $0
  ${If} $0 == $OwnFolder
    DeleteRegValue SHCTX "${RUN_KEY}" "kalnor"
  ${EndIf}
  ; This user's single-instance lock, and its folder when nothing else is in it; the settings
  ; (%APPDATA%\kalnor) are elsewhere and stay.
  SetShellVarContext current
  Delete "$LOCALAPPDATA\kalnor\kalnor.lock"
  RMDir "$LOCALAPPDATA\kalnor"
SectionEnd
