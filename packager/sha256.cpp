// SHA-256 through libgcrypt's message digests.
#include "packager/sha256.h"

#include <cstdlib>
#include <cstring>

#include <gcrypt.h>

namespace packager {

namespace {

// The library must be initialised once before its first use; a digest
// needs none of its secure memory.
void initialiseOnce() {
    static const bool initialised = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)initialised;
}

} // namespace

Sha256::Sha256() : handle_(nullptr) {
    initialiseOnce();
    gcry_md_hd_t handle = nullptr;
    // Opening SHA-256 fails only when memory runs out, which nothing here
    // could mend.
    if (gcry_md_open(&handle, GCRY_MD_SHA256, 0) != 0)
        std::abort();
    handle_ = handle;
}

Sha256::~Sha256() {
    gcry_md_close(static_cast<gcry_md_hd_t>(handle_));
}

void Sha256::update(const void *data, std::size_t size) {
    gcry_md_write(static_cast<gcry_md_hd_t>(handle_), data, size);
}

Sha256::Digest Sha256::finish() {
    Digest digest;
    std::memcpy(digest.data(), gcry_md_read(static_cast<gcry_md_hd_t>(handle_), GCRY_MD_SHA256), digest.size());
    return digest;
}

std::string toHex(const Sha256::Digest &digest) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}

} // namespace packager
