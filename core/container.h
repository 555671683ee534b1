// The container layout of an installer package: a kind tag and a payload
// offset inside the DOS stub, then a 255-byte name field and the payload at
// the end of the file.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr size_t KIND_TAG_OFFSET = 84;
constexpr size_t KIND_TAG_SIZE = 3;
constexpr size_t PAYLOAD_OFFSET_OFFSET = 90;
constexpr size_t CONTAINER_HEADER_END = 94;
constexpr size_t NAME_FIELD_SIZE = 255;

enum class PackageKind { Unknown, ScreenSaver, Module };

enum class ContainerStatus {
    Valid,
    UnknownKind, // neither "SCR" nor "MOD": the run ends silently
    Damaged,     // a known kind whose fields point outside the file
};

// The header and body of a package as found in its image, checked: the
// routes take the name field and the payload span from here.
struct ContainerHeader {
    PackageKind kind;
    uint32_t payloadOffset;      // where the name field begins
    const char *nameField;       // NAME_FIELD_SIZE bytes, NUL among them
    const unsigned char *payloadData;
    uint32_t payloadLength;      // what remains of the file after the name
};

// Reads the kind tag (case-sensitive, "SCR" before "MOD") and checks the
// layout: at least 94 bytes, payloadOffset + 255 within the image (without
// 32-bit wrap-around) and a NUL in the name field. Fills header only for a
// valid package.
ContainerStatus readContainerHeader(const unsigned char *image, int32_t length,
                                    ContainerHeader *header);

// Copies exactly the NAME_FIELD_SIZE bytes of the name field into out, which
// must be at least that large; the bytes after them are left as they were.
template <size_t N>
void copyNameField(const ContainerHeader &header, char (&out)[N]) {
    static_assert(N >= NAME_FIELD_SIZE, "the name field must fit whole");
    for (size_t i = 0; i < NAME_FIELD_SIZE; ++i)
        out[i] = header.nameField[i];
}
