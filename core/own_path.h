// The installer's own path, cut out of the process command line, and what
// the rest of the line asks for.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Room for 255 characters and the NUL.
constexpr size_t OWN_PATH_SIZE = 256;

// Cuts the first token out of a command line into ownPath:
// - only the very first character decides the form; blanks are not skipped;
// - a leading double quote: everything after it up to the next double quote
//   (or to the end when there is none); no escapes; whatever follows the
//   closing quote is dropped;
// - otherwise: everything up to the first space (code 32 only, not a tab).
// The token is taken from the line itself, so a long line with a short token
// still works. Returns false, leaving ownPath empty, when the token is longer
// than 255 characters: a cut path could name some other file.
bool parseOwnPath(const char *commandLine, char (&ownPath)[OWN_PATH_SIZE]);

// The argument that makes a run the write step: the second run of the same
// file, started with administrator rights after "Install", which writes the
// files and reports by its exit status. The identity of the file that the
// user's run holds open follows it, so that the write step installs only
// that file: "/write-step VVVVVVVV-IIIIIIIIIIIIIIII", the volume's serial
// number and the file's index in upper-case hexadecimal.
inline constexpr char WRITE_STEP_ARGUMENT[] = "/write-step";

// A file as the file system tells it from every other: the serial number
// of its volume and its index there. Two handles with the same identity
// are of the same file, whatever path each was opened by.
struct FileIdentity {
    uint32_t volumeSerial;
    uint64_t fileIndex;
};

inline bool operator==(const FileIdentity &a, const FileIdentity &b) {
    return a.volumeSerial == b.volumeSerial && a.fileIndex == b.fileIndex;
}

// The write step's arguments: WRITE_STEP_ARGUMENT, a space, 8 and 16 hex
// digits joined by "-", and the NUL.
constexpr size_t WRITE_STEP_ARGUMENTS_SIZE = sizeof WRITE_STEP_ARGUMENT + 8 + 1 + 16 + 1;

// The arguments that start the write step for the file of that identity.
void formatWriteStepArguments(const FileIdentity &shown, char (&out)[WRITE_STEP_ARGUMENTS_SIZE]);

// The argument of the copy of a remover that removes the remover once the
// removal has ended: three handles that it inherited (16 upper-case hex
// digits each, 0 for none): the two processes to wait for, and its own
// file, held open by that handle from its writing on.
inline constexpr char REMOVE_REMOVER_ARGUMENT[] = "/remove-remover";
constexpr size_t REMOVER_COPY_HANDLES = 3;
constexpr size_t REMOVE_REMOVER_ARGUMENTS_SIZE = sizeof REMOVE_REMOVER_ARGUMENT + REMOVER_COPY_HANDLES * (1 + 16);

void formatRemoveRemoverArguments(const uint64_t (&handles)[REMOVER_COPY_HANDLES],
                                  char (&out)[REMOVE_REMOVER_ARGUMENTS_SIZE]);

enum class RunMode {
    Confirm,       // the user's run: the dialog, then the write step, then the start
    WriteStep,     // WRITE_STEP_ARGUMENT and a file identity after the own path
    RemoveRemover, // REMOVE_REMOVER_ARGUMENT and its three handles
    Refused,       // either argument in any other form: nothing is done
};

// The switches an administrator or a package manager gives, in any letter
// case, anywhere after the own path; any other word is ignored, as every
// argument was before there were switches.
struct Switches {
    bool silent;      // "/S" or "/VERYSILENT": no dialog, no box, nothing started
    bool progress;    // "/SILENT": the same, but the write's progress may show
    bool allUsers;    // "/ALLUSERS": for everyone
    bool currentUser; // "/CURRENTUSER": for the current user only
    bool help;        // "/?": the switches and exit statuses in a box
};

// True for a run that nobody answers: "/S", "/VERYSILENT" or "/SILENT".
bool isUnattended(const Switches &switches);

Switches readSwitches(const char *commandLine);

// Reads what follows the own path (cut as parseOwnPath cuts it), blanks
// skipped: WRITE_STEP_ARGUMENT, one space and an identity in the form that
// formatWriteStepArguments writes, with nothing but blanks after it (or
// " /S", or " /SILENT", for an unattended run's), is the write step, and
// *shown is that identity; a text that starts like
// WRITE_STEP_ARGUMENT in any other form (without the identity, as typed by
// hand, or with more) is refused; anything else is ignored, as every
// argument was before the write step.
// REMOVE_REMOVER_ARGUMENT's handles go into *handles the same way.
RunMode runModeOf(const char *commandLine, FileIdentity *shown, uint64_t (&handles)[REMOVER_COPY_HANDLES]);
