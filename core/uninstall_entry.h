// The entry in the system's list of installed programs (Settings > Apps,
// and the Programs control panel): where it lies and how its values are
// written.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Under HKLM for everyone; the entry's key is named after the installed
// file ("Ocean Waves.scr"), so that two packages for one file share it.
inline constexpr char UNINSTALL_KEY_PREFIX[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The folder under Program Files that holds each remover in a folder of its
// own, and the remover's name there.
inline constexpr char REMOVERS_FOLDER[] = "Screen Savers";
inline constexpr char REMOVER_FILE[] = "uninstall.exe";

// The longest key path beneath the root (HKLM or HKCU) that the registry
// takes: Wine refuses a longer one, so an install whose entry's key
// (UNINSTALL_KEY_PREFIX, then the installed file's name) is longer writes
// the file and its remover and then fails at the entry.
constexpr size_t UNINSTALL_KEY_PATH_LIMIT = 260;

// The length of removerFolderName's text: eight hex digits.
constexpr size_t REMOVER_FOLDER_NAME_LENGTH = 8;

// The name of the remover's own folder for the installed file `fileName`:
// eight hex digits of the CRC-32C of its name with ASCII letters in lower
// case, so that its path fits whatever the name's length (the name itself,
// under Program Files, would leave fewer bytes for the name than the
// Windows folder does). The installer gives it the name with every other
// letter folded as the file system compares names
// (installedFileFolderName), so that every package for one file, in any
// letter case, shares the folder.
void removerFolderName(const char *fileName, char (&out)[REMOVER_FOLDER_NAME_LENGTH + 1]);

// "YYYYMMDD", as InstallDate holds the day.
void formatInstallDate(unsigned year, unsigned month, unsigned day, char (&out)[9]);

// The installed file's size in KiB, rounded up, as EstimatedSize holds it.
uint32_t estimatedSizeKiB(uint64_t bytes);
