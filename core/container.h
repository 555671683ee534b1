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

// The checked header of a package: the routes take the name field and the
// payload span from here. The payload is a span of the file, not of memory:
// the installer copies it from the file only after "Install".
struct ContainerHeader {
    PackageKind kind;
    uint32_t payloadOffset;          // where the name field begins
    char nameField[NAME_FIELD_SIZE]; // as read from the file, NUL among them
    uint64_t payloadStart;           // payloadOffset + 255
    uint64_t payloadLength;          // from there to the end of the file
};

// First step, from the file's first bytes (`head`, CONTAINER_HEADER_END of
// them, or the whole file when it is shorter) and its length: reads the kind
// tag (case-sensitive, "SCR" before "MOD") and checks that the file has at
// least 94 bytes and that payloadOffset + 255 lies within it (without 32-bit
// wrap-around). On Valid, fills everything but nameField, which the caller
// then reads from payloadOffset and hands to checkNameField.
ContainerStatus readContainerHead(const unsigned char *head, size_t headLength, uint64_t fileLength,
                                  ContainerHeader *header);

// Second step: Valid when the name field read into header->nameField holds
// a NUL; Damaged otherwise.
ContainerStatus checkNameField(const ContainerHeader &header);

// Both steps on a whole package image in memory.
ContainerStatus readContainerHeader(const unsigned char *image, uint64_t length, ContainerHeader *header);

// Copies exactly the NAME_FIELD_SIZE bytes of the name field into out, which
// must be at least that large; the bytes after them are left as they were.
template <size_t N>
void copyNameField(const ContainerHeader &header, char (&out)[N]) {
    static_assert(N >= NAME_FIELD_SIZE, "the name field must fit whole");
    for (size_t i = 0; i < NAME_FIELD_SIZE; ++i)
        out[i] = header.nameField[i];
}
