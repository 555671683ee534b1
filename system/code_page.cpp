// Conversions through UTF-16, refusing what does not convert exactly.
#include "system/code_page.h"

#include <windows.h>

#include "core/uninstall_entry.h"

// The system's code page is its locale's, which the player and every other
// ANSI program without the UTF-8 setting use; GetACP() cannot say, as in
// this process it is 65001 where the setting holds. A locale without one
// (0, CP_ACP) means this process's.
static UINT codePageNumber(CodePage page) {
    if (page == CodePage::Utf8)
        return CP_UTF8;
    DWORD number = CP_ACP;
    if (page == CodePage::System)
        GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&number), sizeof number / sizeof(WCHAR));
    return number == CP_ACP ? GetACP() : number;
}

bool convertText(CodePage from, CodePage to, const char *text, char *out, size_t size) {
    // A byte gives at most one UTF-16 unit, and no text here is longer than
    // the display name's buffer.
    WCHAR wide[260];
    int length = MultiByteToWideChar(codePageNumber(from), MB_ERR_INVALID_CHARS, text, -1, wide, 260);
    if (length == 0)
        return false;
    // UTF-8 holds every character, and takes neither the flag nor the check.
    UINT target = codePageNumber(to);
    BOOL usedDefault = FALSE;
    bool toUtf8 = target == CP_UTF8;
    return WideCharToMultiByte(target, toUtf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, length, out, static_cast<int>(size),
                               nullptr, toUtf8 ? nullptr : &usedDefault) != 0 &&
           !usedDefault;
}

void installedFileFolderName(const char *fileName, char (&out)[REMOVER_FOLDER_NAME_LENGTH + 1]) {
    // Upper case as the file system takes it: LCMapString without
    // linguistic casing uses the file system's rules; through this
    // process's code page, the name's. A letter's upper case may take up to
    // three bytes where it took one.
    char folded[256 * 3];
    bool converted =
        LCMapStringA(LOCALE_INVARIANT, LCMAP_UPPERCASE | LOCALE_USE_CP_ACP, fileName, -1, folded, sizeof folded) != 0;
    removerFolderName(converted ? folded : fileName, out);
}

bool isProcessLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte);
}
