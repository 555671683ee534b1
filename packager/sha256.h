// SHA-256, fed in pieces, for the payload digest that `saverpack inspect`
// shows. The digest is libgcrypt's, which uses the processor's SHA
// extensions where there are some (docs/performance.md).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace packager {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void update(const void *data, std::size_t size);
    // The digest of everything given so far. Call once; the object is spent.
    Digest finish();

private:
    void *handle_; // the library's digest handle
};

// Lower-case hexadecimal, two digits a byte.
std::string toHex(const Sha256::Digest &digest);

} // namespace packager
