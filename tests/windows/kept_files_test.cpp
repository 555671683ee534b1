// Replacing writes that keep what they replace, where they run: under
// Windows. A process of its own, since keeping lasts to the process's end.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "system/services.h"
#include "tests/windows/e2e_support.h"

namespace {

using e2e::Bytes;

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

std::string selfPath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

// Put back, each file is as it was: its bytes, its attributes, its write
// time; a file that was not there is gone again; nothing else is left.
TEST(KeptFiles, PutBackLeavesEachFileAsItWas) {
    keepReplacedFiles();
    const struct {
        const char *what;
        bool existed;
        DWORD attributes;
    } cases[] = {
        {"a new file", false, 0},
        {"a plain file", true, FILE_ATTRIBUTE_NORMAL},
        {"a read-only file", true, FILE_ATTRIBUTE_READONLY},
        {"a read-only hidden file", true, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = e2e::workFolder("kept-put-back");
        std::string target = folder + "\\saver.scr";
        if (c.existed) {
            e2e::writeBytes(target, bytesOf("the old saver"));
            ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.attributes));
        }
        e2e::Snapshot before = e2e::snapshot(folder);
        uint32_t error = 0;
        ASSERT_TRUE(writeWholeFile(target.c_str(), "new", 3, &error)) << error;
        EXPECT_EQ(e2e::readBytes(target), bytesOf("new"));
        // The old file is kept beside it until it is put back.
        EXPECT_EQ(e2e::snapshot(folder).size(), c.existed ? 2u : 1u);
        putBackReplacedFiles();
        EXPECT_EQ(e2e::snapshot(folder), before);
        if (c.existed) {
            EXPECT_EQ(e2e::readBytes(target), bytesOf("the old saver"));
            DWORD compared = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
            EXPECT_EQ(GetFileAttributesA(target.c_str()) & compared, c.attributes & compared);
            SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
}

// Several files, put back latest first; one written twice gets its first
// contents back.
TEST(KeptFiles, PutBackUndoesEveryWriteSinceKeepingBegan) {
    keepReplacedFiles();
    std::string folder = e2e::workFolder("kept-several");
    std::string saver = folder + "\\saver.scr";
    std::string remover = folder + "\\uninstall.exe";
    e2e::writeBytes(saver, bytesOf("v1 saver"));
    e2e::Snapshot before = e2e::snapshot(folder);
    uint32_t error = 0;
    ASSERT_TRUE(writeWholeFile(saver.c_str(), "v2", 2, &error)) << error;
    ASSERT_TRUE(writeWholeFile(remover.c_str(), "remover", 7, &error)) << error;
    ASSERT_TRUE(writeWholeFile(saver.c_str(), "v3", 2, &error)) << error;
    putBackReplacedFiles();
    EXPECT_EQ(e2e::snapshot(folder), before);
    EXPECT_EQ(e2e::readBytes(saver), bytesOf("v1 saver"));
}

// A process that keeps and then ends, by its end or cut short: the new file
// stays and the kept one goes with the process.
TEST(KeptFiles, TheKeptFileGoesWithTheProcess) {
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "killed" : "ended");
        std::string folder = e2e::workFolder("kept-process-end");
        std::string target = folder + "\\saver.scr";
        e2e::writeBytes(target, bytesOf("the old saver"));
        std::string written = folder + "\\written";
        std::string commandLine = "\"" + selfPath() + "\" --write-kept \"" + target + "\" \"" + written + "\"" +
                                  (cut ? " wait" : "");
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        if (cut) {
            // It says it wrote by the file it leaves, then waits to be killed.
            for (int i = 0; i < 1000 && !e2e::exists(written); ++i)
                Sleep(10);
            ASSERT_TRUE(e2e::exists(written));
            EXPECT_EQ(e2e::snapshot(folder).size(), 3u) << "the saver, the kept one and the sign";
            TerminateProcess(process.hProcess, 9);
        }
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(e2e::readBytes(target), bytesOf("new"));
        EXPECT_EQ(e2e::snapshot(folder).size(), 2u) << "the saver and the sign: the kept file is gone";
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--write-kept") == 0) {
        keepReplacedFiles();
        uint32_t error = 0;
        if (!writeWholeFile(argv[2], "new", 3, &error))
            return 2;
        e2e::writeBytes(argv[3], bytesOf("written"));
        if (argc >= 5)
            Sleep(INFINITE);
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
