; The Windows installer of QIMO ERP (makensis, 64-bit Unicode, Arabic, right to left).
; Built by `make windows`; the defines come from cmake/WindowsRelease.cmake:
;   VERSION      the product version (config/build.env)
;   BACKEND_EXE  the service, installed as qimo-backend.exe
;   WEB_DIST     the built web client, installed as web\ beside the service
;   ICON         the product icon
;   OUTFILE      the installer to write
;   SHELL_EXE    (once built for Windows) the window, installed as qimo-erp-desktop.exe
;
; Switches: /S silent; /P passive (progress only, no questions); /R starts the program after
; installing; /UPDATE marks an update started by the program; /ARGS <arguments> passes the rest
; to the program that /R starts. The updater's install step passes "/P /R /UPDATE /ARGS ...".
; An upgrade installs over the older version; the user's data (%LOCALAPPDATA%\com.qimo.erp) is
; never touched, neither here nor by the uninstaller.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define PRODUCT "QIMO ERP"
!define PRODUCT_ARABIC "QIMO ERP — نظام إدارة المطبعة والورشة"
!define PUBLISHER "QIMO"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.qimo.erp"
!define WEBVIEW2_CLIENT "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"
!ifdef SHELL_EXE
  !define START_EXE "qimo-erp-desktop.exe"
!else
  ; Until the window is packed, the shortcut starts the service, which serves the program at
  ; http://127.0.0.1:3000 in the browser.
  !define START_EXE "qimo-backend.exe"
!endif

Name "${PRODUCT}"
Caption "${PRODUCT_ARABIC} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1025 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1025 "FileDescription" "${PRODUCT_ARABIC}"
VIAddVersionKey /LANG=1025 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1025 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1025 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1025 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

Var Passive
Var Relaunch
Var ProgramArguments

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "سيُزال البرنامج من هذا الجهاز. بياناتك (الطلبات والعملاء والخزينة) تبقى محفوظة في مجلد %LOCALAPPDATA%\com.qimo.erp ولا يحذفها إلغاء التثبيت؛ وتعود إليها إذا ثبّت البرنامج مرة أخرى."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Arabic"

Function SkipWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; The documented check: the value "pv" of the runtime's EdgeUpdate client key, per machine
; (32-bit view) or per user. Empty or 0.0.0.0 means it is not installed. Sets $0 to 1 when found.
Function FindWebView2
  StrCpy $0 0
  SetRegView 32
  ReadRegStr $1 HKLM "SOFTWARE\Microsoft\EdgeUpdate\Clients\${WEBVIEW2_CLIENT}" "pv"
  ${If} $1 == ""
  ${OrIf} $1 == "0.0.0.0"
    ReadRegStr $1 HKCU "Software\Microsoft\EdgeUpdate\Clients\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  SetRegView 64
  ${If} $1 != ""
  ${AndIf} $1 != "0.0.0.0"
    StrCpy $0 1
  ${EndIf}
FunctionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "يعمل هذا البرنامج على نسخ ويندوز 64 بت فقط." /SD IDOK
    Quit
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
  StrCpy $Passive 0
  StrCpy $Relaunch 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/P" $R1
  ${IfNot} ${Errors}
    StrCpy $Passive 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/R" $R1
  ${IfNot} ${Errors}
    StrCpy $Relaunch 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ARGS" $ProgramArguments
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}

  Call FindWebView2
  ${If} $0 == 0
  ${AndIf} $Passive == 0
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "لم يُعثر على بيئة تشغيل Microsoft Edge WebView2 على هذا الجهاز، وهي لازمة لنافذة البرنامج.$\r$\n$\r$\nنزّلها من موقع مايكروسوفت (Evergreen Runtime):$\r$\n${WEBVIEW2_DOWNLOAD}$\r$\n$\r$\nاضغط «موافق» لمتابعة التثبيت الآن وتثبيتها لاحقاً، أو «إلغاء» للخروج." /SD IDOK IDOK webview2_done
    Quit
    webview2_done:
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=qimo-backend.exe" "${BACKEND_EXE}"
  !ifdef SHELL_EXE
    File "/oname=qimo-erp-desktop.exe" "${SHELL_EXE}"
  !endif
  File "/oname=qimo-erp.ico" "${ICON}"
  ; The web client of this version only: an older version's files go first.
  RMDir /r "$INSTDIR\web"
  SetOutPath "$INSTDIR\web"
  File /r "${WEB_DIST}\*.*"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${START_EXE}" "" "$INSTDIR\qimo-erp.ico" 0
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${START_EXE}" "" "$INSTDIR\qimo-erp.ico" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_ARABIC}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qimo-erp.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  Call FindWebView2
  ${If} $0 == 0
    DetailPrint "بيئة تشغيل WebView2 غير مثبتة؛ نزّلها من ${WEBVIEW2_DOWNLOAD}"
  ${EndIf}
SectionEnd

Function .onInstSuccess
  ${If} $Relaunch == 1
    Exec '"$INSTDIR\${START_EXE}" $ProgramArguments'
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Removes the program files only; the data folder of every user stays.
Section "Uninstall"
  Delete "$INSTDIR\qimo-backend.exe"
  Delete "$INSTDIR\qimo-erp-desktop.exe"
  Delete "$INSTDIR\qimo-erp.ico"
  RMDir /r "$INSTDIR\web"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
