// SHA-256 (FIPS 180-4), fed in pieces, for the payload digest that
// `saverpack inspect` shows.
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
    void update(const void *data, std::size_t size);
    // The digest of everything given so far. Call once; the object is spent.
    Digest finish();

private:
    void compress(const std::uint8_t *block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t blockUsed_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// Lower-case hexadecimal, two digits a byte.
std::string toHex(const Sha256::Digest &digest);

} // namespace packager
