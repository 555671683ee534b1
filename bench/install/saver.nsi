; The general-purpose installer that the benchmark measures for reference:
; one confirmation (a message box), then the payload written into the
; Windows folder as "<name>.scr" and the saver started with "xxx xxx", as
; the screen-saver installer does. makensis -DPAYLOAD=FILE -DOUTFILE=FILE
; -DSAVER_NAME=NAME. The defaults are left alone but compression: the
; payload is random bytes, which no compressor shrinks. A 64-bit program,
; as installer.exe is (and this Wine runs 64-bit programs only).
Target amd64-unicode
Name "${SAVER_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SilentInstall silent
SetCompress off

Function .onInit
    MessageBox MB_OKCANCEL|MB_ICONQUESTION "This program will install ${SAVER_NAME} Screen Saver on your computer." IDOK confirmed
    Abort
  confirmed:
FunctionEnd

Section
    SetOutPath "$WINDIR"
    File "/oname=${SAVER_NAME}.scr" "${PAYLOAD}"
    Exec '"$WINDIR\${SAVER_NAME}.scr" xxx xxx'
SectionEnd
