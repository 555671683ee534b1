// Signing with saverpack as a maker signs: osslsigncode and a throw-away
// certificate, run by --sign on the finished package before it takes the
// output's name; an output that is signed replaced only with --force; a
// signed installer refused as signed; inspect showing the payload's own
// signature beside the package's. Uses the Windows build's installer.exe
// and sample screen saver, real PE files that osslsigncode signs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/native/saverpack_support.h"

namespace {

using namespace saverpack_test;

const std::string ERROR = "saverpack: error: ";

// A scratch folder with a certificate, the installer and the sample saver,
// signed and unsigned.
class Signing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(SAVERPACK_BUILD_INSTALLER)) << "build the windows preset first";
        ASSERT_TRUE(fs::exists(SAVERPACK_SAMPLE_SCR)) << "build the windows preset first";
        fs::copy_file(SAVERPACK_BUILD_INSTALLER, folder / "installer.exe");
        fs::copy_file(SAVERPACK_SAMPLE_SCR, folder / "saver.scr");
        ASSERT_EQ(shell("openssl req -x509 -newkey rsa:2048 -nodes -subj '/CN=Throw-away Maker' -days 2 "
                        "-keyout key.pem -out cert.pem 2>/dev/null"),
                  0);
        ASSERT_EQ(shell(sign("saver.scr", "signed.scr")), 0);
    }

    int shell(const std::string &command) {
        return std::system(("cd '" + folder.path().string() + "' && " + command).c_str());
    }

    static std::string sign(const std::string &in, const std::string &out) {
        return "osslsigncode sign -certs cert.pem -key key.pem -n 'Ocean Waves' -in " + in + " -out " + out +
               " >/dev/null";
    }

    bool verifies(const std::string &file) {
        return shell("osslsigncode verify -CAfile cert.pem -in '" + file + "' >/dev/null 2>&1") == 0;
    }

    RunResult pack(const std::string &payload, const std::string &output, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"scr",           "--name", "Ocean Waves", "--installer",
                                           "installer.exe", "-o",     output};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(payload);
        return runSaverpack(arguments, folder.path());
    }

    std::string inspectLine(const std::string &package, const std::string &label) {
        RunResult run = runSaverpack({"inspect", package}, folder.path());
        EXPECT_EQ(run.status, 0) << run.err;
        std::size_t at = run.out.find(label);
        return at == std::string::npos ? "" : run.out.substr(at, run.out.find('\n', at) - at);
    }

    ScratchFolder folder;
};

// osslsigncode writes a new file, so the command moves it back in place.
const std::string SIGN_IN_PLACE =
    "osslsigncode sign -certs cert.pem -key key.pem -n 'Ocean Waves' -in {} -out {}.signed >/dev/null && "
    "mv {}.signed {}";

TEST_F(Signing, SignCommandSignsThePackageBeforeItIsWritten) {
    RunResult run = pack("signed.scr", "Ocean Waves Setup.exe", {"--sign", SIGN_IN_PLACE});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Wrote \"Ocean Waves Setup.exe\": installs \"Ocean Waves\" as Ocean Waves.scr, ", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find(" bytes; signed, with a certificate table of "), std::string::npos) << run.out;
    EXPECT_TRUE(verifies("Ocean Waves Setup.exe"));
    EXPECT_EQ(snapshot(folder.path()).size(), 6u) << "no temporary file left beside the package";

    // Both signatures: the package's after the payload, and the saver's own
    // at the end of the payload, which the installed file keeps.
    std::uint64_t saverSize = fs::file_size(folder / "signed.scr");
    EXPECT_EQ(inspectLine("Ocean Waves Setup.exe", "signature:").rfind("signature:      certificate table at byte ", 0),
              0u);
    std::string payloadLine = inspectLine("Ocean Waves Setup.exe", "payload signed:");
    EXPECT_EQ(payloadLine.rfind("payload signed: yes, certificate table at byte ", 0), 0u) << payloadLine;
    EXPECT_NE(payloadLine.find("ending the payload"), std::string::npos) << payloadLine;
    EXPECT_GT(saverSize, fs::file_size(folder / "saver.scr"));

    // The unsigned copy in a signed package: the maker can tell.
    run = pack("saver.scr", "Unsigned Inside.exe", {"--sign", SIGN_IN_PLACE});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(verifies("Unsigned Inside.exe"));
    EXPECT_EQ(inspectLine("Unsigned Inside.exe", "payload signed:"), "payload signed: no");
}

TEST_F(Signing, ACommandThatFailsOrBreaksThePackageWritesNothing) {
    writeBytes(folder / "out.exe", Bytes(100, 'o'));
    const struct {
        const char *what;
        std::string command;
        std::string error;
    } cases[] = {
        {"a command that fails", "false {}",
         "the signing command failed (it ended with status 1), so 'out.exe' was not written: 'false {}'"},
        {"a tool that is not there", "no-such-signing-tool {}",
         "the signing command failed (the shell could not find its program (status 127)), so 'out.exe' was not "
         "written: 'no-such-signing-tool {}'"},
        {"bytes added after the package", "printf x >> {}",
         "after the signing command, the package is no longer whole ("},
        // osslsigncode's own line, without the move back: the signed copy
        // goes too.
        {"a tool that writes its signed copy beside the file",
         "osslsigncode sign -certs cert.pem -key key.pem -n 'Ocean Waves' -in {} -out {}.signed >/dev/null",
         "the signing command ran, but the package carries no signature, so 'out.exe' was not written: the "
         "command must sign the file that {} names in place; a tool that writes a signed copy must move it back, "
         "e.g. --sign 'osslsigncode sign ... -in {} -out {}.signed && mv {}.signed {}'\n"},
        {"a command that signs nothing", "test -f {}",
         "the signing command ran, but the package carries no signature, so 'out.exe' was not written: "},
        {"a command that fails after making a file of its own beside it", "touch {}.log && false",
         "the signing command failed (it ended with status 1), so 'out.exe' was not written: "
         "'touch {}.log && false'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Snapshot before = snapshot(folder.path());
        RunResult run = pack("saver.scr", "out.exe", {"--sign", c.command});
        EXPECT_EQ(run.status, 1);
        // The command's own messages (the shell's "not found") come first.
        EXPECT_NE(run.err.find(ERROR + c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(snapshot(folder.path()), before) << "the old output as it was, no temporary file";
    }
    RunResult run = pack("saver.scr", "out.exe", {"--sign", "true"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, ERROR +
                           "the signing command 'true' has no {} for the package's path: write {} where the "
                           "signing tool takes the file to sign (see saverpack scr --help)\n");
}

TEST_F(Signing, ASignedOutputIsReplacedOnlyWithForce) {
    ASSERT_EQ(pack("saver.scr", "release.exe", {"--sign", SIGN_IN_PLACE}).status, 0);
    Bytes released = readBytes(folder / "release.exe");
    RunResult run = pack("saver.scr", "release.exe");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(ERROR + "the output 'release.exe' is signed (a certificate table of ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" bytes), and packing would replace it with an unsigned package: give --force to "
                           "replace it, or name another output\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(readBytes(folder / "release.exe") == released);

    run = pack("saver.scr", "release.exe", {"--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(inspectLine("release.exe", "signature:"), "signature:      none");
}

TEST_F(Signing, ASignedInstallerIsRefusedForItsSignature) {
    ASSERT_EQ(shell(sign("installer.exe", "signed-installer.exe")), 0);
    RunResult run = runSaverpack(
        {"scr", "--name", "Waves", "--installer", "signed-installer.exe", "-o", "out.exe", "saver.scr"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(ERROR + "installer 'signed-installer.exe' is signed (it has a certificate table of ", 0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("so use the unsigned installer.exe as built, and sign the package instead (see --sign)"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(folder / "out.exe"));
}

} // namespace
