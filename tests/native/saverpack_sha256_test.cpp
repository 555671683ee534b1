// The payload digest is SHA-256: the published test vectors, and the same
// digest however the input is cut into pieces.
#include <gtest/gtest.h>

#include <string>

#include "packager/sha256.h"

namespace {

std::string digestOf(const std::string &text) {
    packager::Sha256 hash;
    hash.update(text.data(), text.size());
    return packager::toHex(hash.finish());
}

TEST(Sha256, GivesTheKnownDigests) {
    struct {
        std::string input;
        const char *digest;
    } vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopq"
         "rsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &v : vectors)
        EXPECT_EQ(digestOf(v.input), v.digest) << "input of " << v.input.size() << " bytes";
}

// Lengths around the padding's edges (55, 56, 64 bytes and more), fed
// whole and in every two-piece split, must agree.
TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>('a' + i % 26);
        std::string whole = digestOf(text);
        for (std::size_t cut = 0; cut <= length; ++cut) {
            packager::Sha256 hash;
            hash.update(text.data(), cut);
            hash.update(text.data() + cut, length - cut);
            ASSERT_EQ(packager::toHex(hash.finish()), whole) << length << " bytes cut at " << cut;
        }
    }
}

} // namespace
