// Fakes of the services, the message boxes and the dialogs, for the route
// tests on the host.
#include "tests/native/fake_system.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/bounded_text.h"
#include "dialogs/confirm_dialog.h"
#include "installer/run_installer.h"
#include "module/player_record.h"
#include "system/messages.h"
#include "system/services.h"

namespace fake {

static System current;

System &system() { return current; }

void reset() {
    current = System();
    std::memset(nameBuffer, 0, sizeof nameBuffer);
    confirmed = false;
    playerRecord = nullptr;
    std::memset(ownPath, 0, sizeof ownPath);
}

static unsigned char *allocate(std::size_t size) {
    current.allocations.push_back(std::make_unique<unsigned char[]>(size > 0 ? size : 1));
    return current.allocations.back().get();
}

static const Bytes *find(const char *path) {
    auto found = current.files.find(path);
    return found == current.files.end() ? nullptr : &found->second;
}

} // namespace fake

using fake::current;

// Dialogs.

char nameBuffer[NAME_BUFFER_SIZE];
bool confirmed;

void showDialog(const char *resourceName) {
    std::string step = std::string("dialog ") + resourceName;
    if (std::strcmp(resourceName, "INSTALL") == 0)
        step += ": " + std::string(nameBuffer, boundedLength(nameBuffer, NAME_BUFFER_SIZE));
    current.journal.push_back(step);
    if (current.dialogAnswers.empty()) {
        ADD_FAILURE() << "no answer given for " << step;
        return;
    }
    bool pressedFirst = current.dialogAnswers.front();
    current.dialogAnswers.pop_front();
    if (pressedFirst)
        confirmed = true; // as the real procedure: set, never set back
}

// Message boxes.

void showDamagedPackage() { current.journal.push_back("damaged box"); }

bool askRetryAfterFailedWrite(const char *path, uint32_t error) {
    current.journal.push_back("ask retry " + std::string(path) + ": " + std::to_string(error));
    if (current.retryAnswers.empty()) {
        ADD_FAILURE() << "no answer given for the Retry/Cancel box on " << path;
        return false;
    }
    bool retry = current.retryAnswers.front();
    current.retryAnswers.pop_front();
    return retry;
}

// Services.

bool fileExists(const char *path) { return fake::find(path) != nullptr; }

int32_t fileLength(const char *path) {
    const fake::Bytes *file = fake::find(path);
    return file == nullptr ? -1 : static_cast<int32_t>(file->size());
}

unsigned char *readWholeFile(const char *path, int32_t *length) {
    if (length != nullptr)
        *length = -1;
    const fake::Bytes *file = fake::find(path);
    if (file == nullptr)
        return nullptr;
    unsigned char *copy = fake::allocate(file->size());
    std::memcpy(copy, file->data(), file->size());
    if (length != nullptr)
        *length = static_cast<int32_t>(file->size());
    return copy;
}

bool writeWholeFile(const char *path, const void *bytes, uint32_t count, uint32_t *error) {
    auto failures = current.writeFailures.find(path);
    if (failures != current.writeFailures.end() && !failures->second.empty()) {
        *error = failures->second.front();
        failures->second.pop_front();
        current.journal.push_back("write failed " + std::string(path) + ": " + std::to_string(*error));
        return false;
    }
    const unsigned char *from = static_cast<const unsigned char *>(bytes);
    current.files[path] = fake::Bytes(from, from + count);
    current.journal.push_back("write " + std::string(path));
    return true;
}

// The same contract as the real ones: a new 255-byte buffer, or null when
// the text would not fit.
char *windowsPath(const char *name) {
    char *path = reinterpret_cast<char *>(fake::allocate(PATH_BUFFER_SIZE));
    if (!copyTextInto(path, PATH_BUFFER_SIZE, current.windowsDirectory.c_str()) ||
        !appendTextInto(path, PATH_BUFFER_SIZE, "\\") || !appendTextInto(path, PATH_BUFFER_SIZE, name))
        return nullptr;
    return path;
}

char *joinText(const char *first, const char *second) {
    char *text = reinterpret_cast<char *>(fake::allocate(PATH_BUFFER_SIZE));
    if (!copyTextInto(text, PATH_BUFFER_SIZE, first) || !appendTextInto(text, PATH_BUFFER_SIZE, second))
        return nullptr;
    return text;
}

void shellOpen(const char *target, const char *parameters) {
    std::string step = "open " + std::string(target);
    if (parameters != nullptr)
        step += " | " + std::string(parameters);
    current.journal.push_back(step);
}

int replaceSelfWith(const char *programPath, const char *const *arguments, int argumentCount) {
    if (!fileExists(programPath) || current.unstartable.count(programPath) > 0) {
        current.journal.push_back("start failed " + std::string(programPath));
        return -1;
    }
    std::string commandLine;
    for (int i = 0; i < argumentCount; ++i)
        commandLine += (i > 0 ? " " : "") + std::string(arguments[i]);
    current.journal.push_back("start " + std::string(programPath) + " | " + commandLine);
    return 0;
}
