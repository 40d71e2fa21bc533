; The Windows installer of Morvish pad (makensis; scripts/windows-build passes the defines).
;   makensis -DVERSION=0.1 -DEXE=morvish.exe -DREADME=README.txt -DLICENCE=LICENCE.txt
;            [-DCLAP=morvish-pad.clap -DVST3=morvish-pad.vst3] -DOUTFILE=MorvishPad-0.1-setup.exe
;            installer.nsi
; With CLAP and VST3 (the plugins' modules) it also installs the plugins where hosts look for
; them: Common Files\CLAP and, as a bundle folder, Common Files\VST3.
; A silent install or uninstall: MorvishPad-<version>-setup.exe /S, uninstall.exe /S.
; A 64-bit installer, as the program is: it runs where only 64-bit programs run.
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Morvish pad"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MorvishPad"
!define FILE_CLASS "MorvishPad.Setup"
!define VST3_BUNDLE "morvish-pad.vst3"
!define VST3_MODULE_DIR "${VST3_BUNDLE}\Contents\x86_64-win"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Zolvane"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "2026 Zolvane, GPL-3.0-or-later"

!include "MUI2.nsh"
!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\morvish.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
    File "/oname=morvish.exe" "${EXE}"
    File "/oname=README.txt" "${README}"
    File "/oname=LICENCE.txt" "${LICENCE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

!ifdef CLAP
    SetOutPath "$COMMONFILES64\CLAP"
    File "/oname=morvish-pad.clap" "${CLAP}"
!endif
!ifdef VST3
    SetOutPath "$COMMONFILES64\VST3\${VST3_MODULE_DIR}"
    File "/oname=morvish-pad.vst3" "${VST3}"
!endif
    SetOutPath "$INSTDIR"

    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\morvish.exe"

    ; A setup file (*.morvish) opens with the program.
    WriteRegStr HKCR ".morvish" "" "${FILE_CLASS}"
    WriteRegStr HKCR "${FILE_CLASS}" "" "${PRODUCT} setup"
    WriteRegStr HKCR "${FILE_CLASS}\DefaultIcon" "" "$INSTDIR\morvish.exe,0"
    WriteRegStr HKCR "${FILE_CLASS}\shell\open\command" "" '"$INSTDIR\morvish.exe" "%1"'
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Zolvane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\morvish.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$INSTDIR\morvish.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENCE.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; The patch library beside the program is the user's own work: removed only when the user
    ; says so (a silent uninstall keeps it).
    IfFileExists "$INSTDIR\morvish.lib" 0 library_done
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
            "Remove your patch library (morvish.lib) as well?" /SD IDNO IDNO library_done
        Delete "$INSTDIR\morvish.lib"
    library_done:
    Delete "$INSTDIR\morvish.lib.lock"
    RMDir "$INSTDIR"

    ; The plugins; the CLAP and VST3 folders only if no other plugin is left in them.
    Delete "$COMMONFILES64\CLAP\morvish-pad.clap"
    RMDir "$COMMONFILES64\CLAP"
    Delete "$COMMONFILES64\VST3\${VST3_MODULE_DIR}\morvish-pad.vst3"
    RMDir "$COMMONFILES64\VST3\${VST3_MODULE_DIR}"
    RMDir "$COMMONFILES64\VST3\${VST3_BUNDLE}\Contents"
    RMDir "$COMMONFILES64\VST3\${VST3_BUNDLE}"
    RMDir "$COMMONFILES64\VST3"

    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    ReadRegStr $0 HKCR ".morvish" ""
    StrCmp $0 "${FILE_CLASS}" 0 +2
        DeleteRegKey HKCR ".morvish"
    DeleteRegKey HKCR "${FILE_CLASS}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
