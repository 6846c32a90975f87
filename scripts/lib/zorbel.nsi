; The Windows installer of Zorbel (NSIS 3). scripts/lib/windows-paquete
; builds it from a staged program folder:
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DCARPETA=<staged folder>
;            -DARCHIVOS=<archivos.nsh> -DSALIDA=<setup.exe> zorbel.nsi
;
; The staged folder holds the programs, the layouts, README.md and licencias\;
; archivos.nsh defines the macros Disenos and Licencias, which apply the macro
; they are given to each layout and licence by name, and TAMANO_KB.
;
; It installs into a program folder (C:\Zorbel unless /D= or the page says
; otherwise) the three programs, the layouts, README.md and licencias\; it
; makes Cert\ and Facturas\ and, when the folder has none, a zorbel.ini of
; this installation: SQLite, the demo's invoice folder in Facturas\ and a
; random clave.cifrado, readable by the installing user and the system only.
; A second installation over the first replaces the programs and keeps
; zorbel.ini, the database, Cert\, Facturas\ and any layout already there.
; The uninstaller (Add/Remove Programs) removes what the installer put and
; nobody changed: it leaves zorbel.ini, the databases, Cert\, Facturas\ and
; edited layouts in place.
;
; Silent: setup.exe /S /D=C:\Some Folder (the last argument; unquoted, or
; quoted whole as "/D=C:\Some Folder").

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include LogicLib.nsh
!include "${ARCHIVOS}"

!define CLAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorbel"

Name "Zorbel ${VERSION}"
OutFile "${SALIDA}"
InstallDir "C:\Zorbel"
InstallDirRegKey HKLM "${CLAVE_DESINSTALAR}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
BrandingText "Zorbel ${VERSION}"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Spanish.nlf"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Zorbel"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalador de Zorbel (CFDI 4.0)"
VIAddVersionKey /LANG=0 "LegalCopyright" "Zorbel"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  ; NSIS reads /D= only unquoted. A program that quotes every argument with
  ; a blank in it passes "/D=C:\Some Folder": that is taken too.
  Push $0
  Push $1
  Push $2
  StrCpy $0 0
  ${Do}
    StrCpy $1 $CMDLINE 4 $0
    ${If} $1 == ""
      ${Break}
    ${ElseIf} $1 == '"/D='
      IntOp $0 $0 + 4
      StrCpy $1 $CMDLINE "" $0
      StrCpy $0 0
      ${Do}
        StrCpy $2 $1 1 $0
        ${If} $2 == '"'
        ${OrIf} $2 == ""
          ${Break}
        ${EndIf}
        IntOp $0 $0 + 1
      ${Loop}
      StrCpy $INSTDIR $1 $0
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; EscribirUtf8 HANDLE TEXT: writes TEXT as UTF-8 (FileWrite would write the
; system's code page, and the program reads zorbel.ini as UTF-8).
!macro EscribirUtf8 HANDLE TEXTO
  Push "${TEXTO}"
  Push ${HANDLE}
  Call EscribirUtf8
!macroend

Function EscribirUtf8
  Exch $0   ; handle
  Exch
  Exch $1   ; text
  Push $2
  Push $3
  System::Call "kernel32::WideCharToMultiByte(i 65001, i 0, w r1, i -1, p 0, i 0, p 0, p 0) i .r2"
  System::Alloc $2
  Pop $3
  System::Call "kernel32::WideCharToMultiByte(i 65001, i 0, w r1, i -1, p r3, i r2, p 0, p 0) i .r2"
  IntOp $2 $2 - 1   ; without the closing NUL
  System::Call "kernel32::WriteFile(p r0, p r3, i r2, *i .r1, p 0) i .r2"
  System::Free $3
  ${If} $2 == 0
    SetErrors
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; ClaveAleatoria: pushes 10 characters of A-Z, a-z, 0-9 drawn from the
; system's random number generator (a byte of 248 or more is drawn again, so
; every character is equally likely). Sets the error flag when the generator
; fails.
Function ClaveAleatoria
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $0 ""
  StrCpy $3 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
  ${Do}
    ; BCRYPT_USE_SYSTEM_PREFERRED_RNG (2); 0 is success.
    System::Call "bcrypt::BCryptGenRandom(p 0, *i 0 r1, i 1, i 2) i .r2"
    ${If} $2 != 0
      SetErrors
      ${Break}
    ${EndIf}
    IntOp $1 $1 & 0xFF
    ${If} $1 < 248
      IntOp $1 $1 % 62
      StrCpy $2 $3 1 $1
      StrCpy $0 "$0$2"
    ${EndIf}
    StrLen $2 $0
  ${LoopUntil} $2 >= 10
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; HacerPrivado FILE: the file's access list becomes the system's and the
; current user's alone, full access, nothing inherited (as the programs make
; their private files). Sets the error flag on failure.
Function HacerPrivado
  Exch $0   ; file
  Push $1
  Push $2
  Push $3
  Push $4
  ; TOKEN_QUERY (8) of the current process (-1); TokenUser (1).
  System::Call "advapi32::OpenProcessToken(p -1, i 8, *p .r1) i .r2"
  ${If} $2 == 0
    SetErrors
    Goto fin
  ${EndIf}
  System::Call "advapi32::GetTokenInformation(p r1, i 1, p 0, i 0, *i .r3)"
  System::Alloc $3
  Pop $4
  System::Call "advapi32::GetTokenInformation(p r1, i 1, p r4, i r3, *i .r3) i .r2"
  System::Call "kernel32::CloseHandle(p r1)"
  ${If} $2 == 0
    System::Free $4
    SetErrors
    Goto fin
  ${EndIf}
  ; TOKEN_USER starts with the user's SID pointer.
  System::Call "*$4(p .r1)"
  System::Call "advapi32::ConvertSidToStringSidW(p r1, *p .r3) i .r2"
  System::Free $4
  ${If} $2 == 0
    SetErrors
    Goto fin
  ${EndIf}
  System::Call "*$3(&w256 .r1)"
  System::Call "kernel32::LocalFree(p r3)"
  ; P: protected (nothing inherited); FA: full access; SY: the system.
  System::Call "advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w 'D:P(A;;FA;;;SY)(A;;FA;;;$1)', i 1, *p .r3, p 0) i .r2"
  ${If} $2 == 0
    SetErrors
    Goto fin
  ${EndIf}
  ; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
  System::Call "advapi32::SetFileSecurityW(w r0, i 0x80000004, p r3) i .r2"
  System::Call "kernel32::LocalFree(p r3)"
  ${If} $2 == 0
    SetErrors
  ${EndIf}
fin:
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The starting zorbel.ini of this installation. The file is made private
; before the key is written into it.
Function EscribirIni
  Push $0
  Push $1
  ClearErrors
  FileOpen $0 "$INSTDIR\zorbel.ini" w
  ${If} ${Errors}
    Abort "No se pudo crear $INSTDIR\zorbel.ini: revise que la carpeta admita escritura."
  ${EndIf}
  Push "$INSTDIR\zorbel.ini"
  Call HacerPrivado
  ${If} ${Errors}
    FileClose $0
    Delete "$INSTDIR\zorbel.ini"
    Abort "No se pudo dejar $INSTDIR\zorbel.ini legible sólo por su usuario; no se escribió la clave."
  ${EndIf}
  Call ClaveAleatoria
  Pop $1
  ${If} ${Errors}
    FileClose $0
    Delete "$INSTDIR\zorbel.ini"
    Abort "El generador de números aleatorios de Windows falló; no se escribió zorbel.ini. Vuelva a instalar."
  ${EndIf}
  !insertmacro EscribirUtf8 $0 "# Ajustes de Zorbel en esta carpeta. Cada ajuste se puede cambiar también$\r$\n"
  !insertmacro EscribirUtf8 $0 "# con una variable de entorno ZORBEL_<NOMBRE> (puntos como guiones bajos).$\r$\n"
  !insertmacro EscribirUtf8 $0 "bd.motor=sqlite$\r$\n"
  !insertmacro EscribirUtf8 $0 "bd.archivo=zorbel.db$\r$\n"
  !insertmacro EscribirUtf8 $0 "# La clave con que se guarda la contraseña de la llave: propia de esta$\r$\n"
  !insertmacro EscribirUtf8 $0 "# instalación y secreta; una copia de la base de datos la necesita igual.$\r$\n"
  !insertmacro EscribirUtf8 $0 "clave.cifrado=$1$\r$\n"
  !insertmacro EscribirUtf8 $0 "# La carpeta de facturas de la serie de demostración (zorbel-admin bd crear --demo).$\r$\n"
  !insertmacro EscribirUtf8 $0 "demo.ruta_facturas=$INSTDIR\Facturas$\r$\n"
  !insertmacro EscribirUtf8 $0 "desatendido.factura_en_ceros=no$\r$\n"
  StrCpy $1 ""
  FileClose $0
  ${If} ${Errors}
    Delete "$INSTDIR\zorbel.ini"
    Abort "No se pudo escribir $INSTDIR\zorbel.ini (¿disco lleno?)."
  ${EndIf}
  DetailPrint "zorbel.ini: nuevo, con la clave de esta instalación"
  Pop $1
  Pop $0
FunctionEnd

!macro PonerLicencia ARCHIVO
  File "${CARPETA}/licencias/${ARCHIVO}"
!macroend

!macro PonerDiseno ARCHIVO
  File "${CARPETA}/${ARCHIVO}"
!macroend

Section
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${CARPETA}/zorbel.exe"
  File "${CARPETA}/zorbel-admin.exe"
  File "${CARPETA}/zorbel-pac-simulador.exe"
  File "${CARPETA}/zorbel-servicio.exe"
  File "${CARPETA}/README.md"
  SetOutPath "$INSTDIR\licencias"
  !insertmacro Licencias PonerLicencia
  ; A layout already in the folder may have been edited: it is kept.
  SetOutPath "$INSTDIR"
  SetOverwrite off
  !insertmacro Disenos PonerDiseno
  SetOverwrite on
  CreateDirectory "$INSTDIR\Cert"
  CreateDirectory "$INSTDIR\Facturas"
  ${IfNot} ${FileExists} "$INSTDIR\zorbel.ini"
    Call EscribirIni
  ${Else}
    DetailPrint "zorbel.ini: el que ya estaba"
  ${EndIf}

  WriteUninstaller "$INSTDIR\desinstalar.exe"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayName" "Zorbel ${VERSION}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "Publisher" "Zorbel"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\zorbel.exe"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "NoRepair" 1
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "EstimatedSize" ${TAMANO_KB}
SectionEnd

; QuitarSiIntacto FILE: deletes the installed FILE (relative to the program
; folder) when it still has the time the package gave it, that is, when
; nobody changed it since.
!macro QuitarSiIntacto ARCHIVO
  GetFileTimeLocal "${CARPETA}/${ARCHIVO}" $R0 $R1
  ClearErrors
  GetFileTime "$INSTDIR\${ARCHIVO}" $R2 $R3
  ${IfNot} ${Errors}
    ${If} $R0 == $R2
    ${AndIf} $R1 == $R3
      Delete "$INSTDIR\${ARCHIVO}"
    ${Else}
      DetailPrint "Se conserva $INSTDIR\${ARCHIVO}: fue modificado."
    ${EndIf}
  ${EndIf}
!macroend

!macro QuitarLicencia ARCHIVO
  Delete "$INSTDIR\licencias\${ARCHIVO}"
!macroend

Section "Uninstall"
  Delete "$INSTDIR\zorbel.exe"
  Delete "$INSTDIR\zorbel-admin.exe"
  Delete "$INSTDIR\zorbel-pac-simulador.exe"
  Delete "$INSTDIR\zorbel-servicio.exe"
  Delete "$INSTDIR\README.md"
  !insertmacro Licencias QuitarLicencia
  RMDir "$INSTDIR\licencias"
  !insertmacro Disenos QuitarSiIntacto
  Delete "$INSTDIR\desinstalar.exe"
  DeleteRegKey HKLM "${CLAVE_DESINSTALAR}"
  ; Empty folders go; Cert\, Facturas\, zorbel.ini and the databases stay.
  RMDir "$INSTDIR"
  DetailPrint "Se conservan zorbel.ini, las bases de datos, Cert\ y Facturas\."
SectionEnd
