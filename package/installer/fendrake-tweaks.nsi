; The demo product's installer package, built by makensis at build time.
;
; Started by the setup program as  "<package>" /S /currentuser  it installs
; silently for the current user without elevation:
;   - into InstallLocation of HKCU\Software\<key> when set and not empty,
;     else into <user program-files folder>\Fendrake Tweaks (the known folder
;     FOLDERID_UserProgramFiles, %LOCALAPPDATA%\Programs when it cannot be had);
;   - the product's files, "Uninstall Fendrake Tweaks.exe", Start-menu and
;     desktop shortcuts;
;   - the uninstall entry HKCU\...\Uninstall\<key> and InstallLocation of
;     HKCU\Software\<key>;
; and exits 0, or non-zero when anything failed. Without /S it shows a folder
; page and a progress page. There is no machine-wide mode: /allusers fails.
;
; Defined on the makensis command line by package/CMakeLists.txt:
;   VERSION        product version, e.g. 2.9.0
;   VERSION_QUAD   the same with four components, e.g. 2.9.0.0
;   KEY            the package's own key name (a GUID)
;   STAGE          folder with install-files.nsh and uninstall-files.nsh
;   ESTIMATED_KIB  what the product's files take, in KiB
;   ICON           the product's icon
;   OUTFILE        the package to write

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; The staged files' times are the build's: they stay out of the package, so
; the same sources give the same package bytes. Installed files take the time
; they are written.
SetDateSave off
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh

!define NAME "Fendrake Tweaks"
!define EXE "${NAME}.exe"
!define UNINSTALLER "Uninstall ${NAME}.exe"
!define PRODUCT_KEY "Software\${KEY}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"
; FOLDERID_UserProgramFiles and KF_FLAG_DONT_VERIFY: the folder need not exist yet.
!define FOLDERID_USER_PROGRAM_FILES "{5CD7AEEE-2319-4E67-9D0D-66B4C1DB1F96}"
!define KF_FLAG_DONT_VERIFY 0x4000

; Exit codes of our own besides NSIS's 1 (cancelled) and 2 (aborted).
!define EXIT_BAD_SWITCH 3
!define EXIT_WRITE_FAILED 4

Name "${NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${NAME} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "fendrake"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "fendrake"

Page directory
Page instfiles
UninstPage instfiles

; The user program-files folder, or "" when the system cannot name it.
!macro UserProgramFiles result
  System::Call 'shell32::SHGetKnownFolderPath(g "${FOLDERID_USER_PROGRAM_FILES}", i ${KF_FLAG_DONT_VERIFY}, p 0, *p .r1) i .r0'
  StrCpy ${result} ""
  ${If} $0 == 0
    System::Call '*$1(&w${NSIS_MAX_STRLEN} .s)'
    Pop ${result}
  ${EndIf}
  System::Call 'ole32::CoTaskMemFree(p r1)'
!macroend

Function .onInit
  SetShellVarContext current
  SetRegView 64
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/allusers" $R1
  ${IfNot} ${Errors}
    SetErrorLevel ${EXIT_BAD_SWITCH}
    Quit
  ${EndIf}

  ; /D= on the command line has the last word; the setup never passes it.
  ${If} $INSTDIR != ""
    Return
  ${EndIf}
  ReadRegStr $R2 HKCU "${PRODUCT_KEY}" "InstallLocation"
  ${If} $R2 != ""
    StrCpy $INSTDIR $R2
    Return
  ${EndIf}
  !insertmacro UserProgramFiles $R3
  ${If} $R3 == ""
    StrCpy $R3 "$LOCALAPPDATA\Programs"
  ${EndIf}
  StrCpy $INSTDIR "$R3\${NAME}"
FunctionEnd

; A failed step ends the install with a non-zero exit code. In silent mode a
; file that cannot be written aborts by itself (exit code 2).
!macro CheckErrors
  ${If} ${Errors}
    SetErrorLevel ${EXIT_WRITE_FAILED}
    Abort
  ${EndIf}
!macroend

Section "Install"
  SetOverwrite on
  ClearErrors
  !include "${STAGE}/install-files.nsh"
  !insertmacro CheckErrors

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  !insertmacro CheckErrors

  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${EXE}"
  CreateShortcut "$DESKTOP\${NAME}.lnk" "$INSTDIR\${EXE}"
  !insertmacro CheckErrors

  WriteRegStr HKCU "${PRODUCT_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME} ${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" /currentuser'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /currentuser /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_KIB}
  !insertmacro CheckErrors
SectionEnd

Function un.onInit
  SetShellVarContext current
  SetRegView 64
FunctionEnd

; Removes what the package installed and nothing else: files the user put in
; the install folder stay, and so do the folders that hold them.
Section "Uninstall"
  !include "${STAGE}/uninstall-files.nsh"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$DESKTOP\${NAME}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${PRODUCT_KEY}"
SectionEnd
