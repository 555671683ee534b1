// Installs that fail after their first write, end to end under Wine: the
// run reports the failure and leaves the saver, the remover and the entry
// as they were. An unattended run writes in its own process (every Wine
// process holds an administrator's token).
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "tests/tools/ui_driver.h"
#include "tests/windows/e2e_support.h"

namespace {

using e2e::Bytes;

constexpr DWORD TIMEOUT = 15000;
constexpr DWORD EXIT_WRITE_FAILED = 1603;
const char UNINSTALL[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char ENTRY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Failing Saver.scr";
const char CURRENT_VERSION[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

bool entryExists(HKEY root) {
    HKEY entry;
    if (RegOpenKeyExA(root, ENTRY, 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS)
        return false;
    RegCloseKey(entry);
    return true;
}

std::string entryText(HKEY root, const char *name) {
    char data[1024] = "";
    DWORD size = sizeof data;
    if (RegGetValueA(root, ENTRY, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return "<none>";
    return data;
}

DWORD entryNumber(HKEY root, const char *name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    RegGetValueA(root, ENTRY, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

class FailedInstall : public testing::Test {
protected:
    void SetUp() override {
        folder = e2e::workFolder("failed-install");
        saver = e2e::windowsDirectory() + "\\Failing Saver.scr";
        e2e::removeFile(saver);
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            RegDeleteTreeA(root, ENTRY);
        v1 = e2e::recorderBytes();
        v1.resize(v1.size() + 2000, '1');
        v2 = e2e::recorderBytes();
        v2.resize(v2.size() + 60000, '2');
    }
    void TearDown() override {
        e2e::removeFile(saver);
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            RegDeleteTreeA(root, ENTRY);
    }
    // Runs the package of that payload with `arguments`; its exit status.
    DWORD install(const Bytes &payload, const std::string &arguments) {
        std::string path = e2e::writePackage(folder, "Setup.exe", "SCR", "Failing Saver", payload);
        uidriver::Process process = uidriver::start("\"" + path + "\" " + arguments, folder);
        return uidriver::waitForExit(process, TIMEOUT);
    }
    // The remover's folder that the entry names.
    std::string removerFolder(HKEY root) {
        std::string uninstall = entryText(root, "UninstallString");
        std::string remover = uninstall.substr(1, uninstall.size() - 2);
        return remover.substr(0, remover.rfind('\\'));
    }
    std::string folder, saver;
    Bytes v1, v2;
};

// The current user's list refuses the new entry's key (its Uninstall key is
// volatile, which takes no lasting subkey) over a saver that the user copied
// into place by hand: the run ends 1603 and the saver is the user's still,
// with no remover beside it.
TEST_F(FailedInstall, ARefusedEntryLeavesASaverCopiedByHandAsItWas) {
    // Where a saver for the current user goes: learnt from an install, whose
    // remover and entry then go, as if the saver had been copied there.
    ASSERT_EQ(install(v1, "/S /CURRENTUSER"), 0u);
    ASSERT_TRUE(entryExists(HKEY_CURRENT_USER));
    std::string userFolder = removerFolder(HKEY_CURRENT_USER);
    std::string userSaver = userFolder + "\\Failing Saver.scr";
    e2e::removeFile(userFolder + "\\uninstall.exe");
    RegDeleteTreeA(HKEY_CURRENT_USER, ENTRY);
    ASSERT_EQ(e2e::readBytes(userSaver), v1);

    HKEY list;
    if (RegDeleteKeyA(HKEY_CURRENT_USER, UNINSTALL) != ERROR_SUCCESS &&
        RegOpenKeyExA(HKEY_CURRENT_USER, UNINSTALL, 0, KEY_READ, &list) == ERROR_SUCCESS) {
        RegCloseKey(list);
        GTEST_SKIP() << "the current user's list holds other entries";
    }
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, UNINSTALL, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &list, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(list);
    e2e::Snapshot before = e2e::snapshot(userFolder);

    DWORD status = install(v2, "/S /CURRENTUSER");
    // The list as it was: a lasting key, for the tests after this one.
    RegDeleteTreeA(HKEY_CURRENT_USER, UNINSTALL);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, UNINSTALL, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &list, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(list);

    EXPECT_EQ(status, EXIT_WRITE_FAILED);
    EXPECT_EQ(e2e::snapshot(userFolder), before) << "no remover, no kept or temporary file";
    EXPECT_TRUE(e2e::readBytes(userSaver) == v1) << "the saver copied by hand";
    EXPECT_FALSE(entryExists(HKEY_CURRENT_USER));
    e2e::removeFile(userSaver);
    RemoveDirectoryA(userFolder.c_str());
}

// Program Files on a drive that is full once the first install's remover is
// there (a small file system that tests/windows/small-drive.sh mounts, its
// path in SMALL_DRIVE): the second version's remover does not fit, the run
// ends 1603, and the saver, the remover and the entry are the first
// version's.
TEST_F(FailedInstall, AFullProgramFilesLeavesTheEarlierVersionWhole) {
    const char *drive = std::getenv("SMALL_DRIVE");
    if (drive == nullptr)
        GTEST_SKIP() << "no small drive: run through small-drive.sh";
    char recorded[MAX_PATH];
    DWORD size = sizeof recorded;
    ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, CURRENT_VERSION, "ProgramFilesDir", RRF_RT_REG_SZ, nullptr, recorded,
                           &size),
              ERROR_SUCCESS);
    auto setProgramFiles = [](const std::string &path) {
        return RegSetKeyValueA(HKEY_LOCAL_MACHINE, CURRENT_VERSION, "ProgramFilesDir", REG_SZ, path.c_str(),
                               static_cast<DWORD>(path.size() + 1));
    };
    ASSERT_EQ(setProgramFiles(drive), ERROR_SUCCESS);

    DWORD first = install(v1, "/S");
    // The rest of the drive taken by a filler, to the last byte it takes.
    std::string filler = std::string(drive) + "\\filler";
    HANDLE file = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    static const char block[4096] = {};
    for (DWORD chunk : {DWORD{sizeof block}, DWORD{1}})
        for (DWORD written = chunk; written == chunk;)
            if (!WriteFile(file, block, chunk, &written, nullptr))
                break;
    CloseHandle(file);
    std::string remover = removerFolder(HKEY_LOCAL_MACHINE) + "\\uninstall.exe";
    Bytes firstRemover = e2e::readBytes(remover);
    DWORD firstSize = entryNumber(HKEY_LOCAL_MACHINE, "EstimatedSize");
    e2e::Snapshot windowsBefore = e2e::snapshot(e2e::windowsDirectory());

    DWORD second = install(v2, "/S");
    bool removerKept = e2e::readBytes(remover) == firstRemover;
    e2e::removeFile(filler);
    e2e::removeFile(remover);
    RemoveDirectoryA(removerFolder(HKEY_LOCAL_MACHINE).c_str());
    setProgramFiles(recorded);

    ASSERT_EQ(first, 0u);
    EXPECT_EQ(second, EXIT_WRITE_FAILED);
    EXPECT_TRUE(e2e::readBytes(saver) == v1) << "the first version's saver";
    EXPECT_TRUE(removerKept) << "the first version's remover";
    EXPECT_EQ(entryNumber(HKEY_LOCAL_MACHINE, "EstimatedSize"), firstSize) << "the first version's entry";
    EXPECT_EQ(e2e::snapshot(e2e::windowsDirectory()), windowsBefore) << "no kept or temporary file";
}

} // namespace
