// The container layout of an installer package: a kind tag and a payload
// offset inside the DOS stub, then a 255-byte name field and the payload at
// the end of the file.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/certificate_table.h"
#include "core/package_details.h"

constexpr size_t KIND_TAG_OFFSET = 84;
constexpr size_t KIND_TAG_SIZE = 3;
constexpr size_t PAYLOAD_OFFSET_OFFSET = 90;
constexpr size_t CONTAINER_HEADER_END = 94;
constexpr size_t NAME_FIELD_SIZE = 255;

// A remover is the package's own program and name field with no payload,
// which the install leaves behind to remove what it installed: tagged
// "RMS" for a screen saver's installed for everyone, "RUS" for one
// installed for the current user, "RMM" for a module's.
enum class PackageKind { Unknown, ScreenSaver, Module, ScreenSaverRemover, UserScreenSaverRemover, ModuleRemover };

inline constexpr char SCREEN_SAVER_REMOVER_TAG[] = "RMS";
inline constexpr char USER_SCREEN_SAVER_REMOVER_TAG[] = "RUS";
inline constexpr char MODULE_REMOVER_TAG[] = "RMM";

// Every kind's tag, KIND_TAG_SIZE bytes each, in the order of PackageKind
// from ScreenSaver on: one text that the reader walks and the remover's
// image takes its tag from.
inline constexpr char KIND_TAGS[] = "SCRMODRMSRUSRMM";

// The tag of a kind other than Unknown (KIND_TAG_SIZE bytes, no NUL).
inline constexpr const char *kindTag(PackageKind kind) {
    return KIND_TAGS + (static_cast<size_t>(kind) - 1) * KIND_TAG_SIZE;
}

// Whether the KIND_TAG_SIZE bytes at `at` are `tag`'s (case-sensitive).
inline bool isTagAt(const unsigned char *at, const char *tag) {
    for (size_t i = 0; i < KIND_TAG_SIZE; ++i)
        if (at[i] != static_cast<unsigned char>(tag[i]))
            return false;
    return true;
}

// The kind whose tag the KIND_TAG_SIZE bytes at `tag` are, or Unknown: the
// reader's and the packager's one way from a tag to a kind.
inline PackageKind kindOfTag(const unsigned char *tag) {
    PackageKind kind = PackageKind::Unknown;
    for (int known = static_cast<int>(PackageKind::ScreenSaver); known <= static_cast<int>(PackageKind::ModuleRemover);
         ++known)
        if (isTagAt(tag, kindTag(static_cast<PackageKind>(known))))
            kind = static_cast<PackageKind>(known);
    return kind;
}

// A remover's kind: what an install leaves behind, never a package to install.
inline constexpr bool isRemoverKind(PackageKind kind) {
    return kind >= PackageKind::ScreenSaverRemover;
}

enum class ContainerStatus {
    Valid,
    UnknownKind, // neither "SCR" nor "MOD": the run ends silently
    Damaged,     // a known kind whose fields point outside the file
};

// Which check a Damaged package failed, for a reader that says why (the
// installer itself only needs to know that it is damaged).
enum class ContainerDamage : unsigned char {
    None,
    TooShort,              // fewer than 94 bytes
    NameFieldOutside,      // payloadOffset + 255 lies beyond the end of the file
    NameWithoutEnd,        // no NUL in the name field (before the record, with one)
    DetailsBroken,         // the publisher or version after the name breaks their rules
    PayloadCutShort,       // the recorded payload is longer than what follows the name field
    BytesAfterPayload,     // not signed, and the file goes on after the recorded payload
    EmptyCertificateTable, // the security directory names a table of no bytes
    TableOutsideFile,      // the table runs past the end of the file
    TableOverlapsPayload,  // the table begins before the recorded payload ends
    TableNotAtBoundary,    // the table does not begin at the next 8-byte boundary after the payload
    TableNotAtEnd,         // bytes follow the table
    PaddingNotZero,        // the bytes between the payload and the table are not all zero
};

// The checked header of a package: the routes take the name field and the
// payload span from here. The payload is a span of the file, not of memory:
// the installer copies it from the file only after "Install".
struct ContainerHeader {
    PackageKind kind;
    uint32_t payloadOffset;          // where the name field begins
    char nameField[NAME_FIELD_SIZE]; // as read from the file, NUL among them
    uint64_t payloadStart;           // payloadOffset + 255
    uint64_t payloadLength;          // up to the end of the file, or of what
                                     // the record or the signature leave
    bool hasIntegrityRecord;
    uint32_t payloadChecksum; // CRC-32C, with the record
    ContainerDamage damage;   // set by the step that found it Damaged
    PackageDetails details;   // with the record: publisher and version, or empty
};

// First step, from the file's first bytes (`head`, CONTAINER_HEADER_END of
// them, or the whole file when it is shorter) and its length: reads the kind
// tag (case-sensitive: "SCR", "MOD", or a remover's) and checks that the file has at
// least 94 bytes and that payloadOffset + 255 lies within it (without 32-bit
// wrap-around). On Valid, fills everything but nameField, which the caller
// then reads from payloadOffset and hands to readNameField. Each step sets
// header->damage to the check that failed when it gives Damaged.
ContainerStatus readContainerHead(const unsigned char *head, size_t headLength, uint64_t fileLength,
                                  ContainerHeader *header);

// Second step, on the name field read into header->nameField: it must hold
// a NUL. With the integrity record (its mark at bytes 239-242), the name's
// NUL must lie within bytes 0-238, the package details after it must meet
// their rules (and go into header->details), and the record's length and
// checksum are taken. Damaged otherwise.
ContainerStatus readNameField(ContainerHeader *header);

// Third step: where the payload ends, given the file's length and its
// certificate table ({0, 0} when it is not signed). With the record, the
// file must end where the recorded payload ends, or, when signed, the table
// must begin at the next 8-byte boundary after the payload and end at the
// end of the file; anything else is Damaged. Without the record, a table
// that lies wholly after the name field and ends at the end of the file is
// left out of the payload (the padding before it stays in). On Valid,
// *paddingLength is the count of bytes between the payload and the table
// (0-7) that the caller must find to be zero (isZeroPadding; a caller that
// finds them otherwise calls the package Damaged with PaddingNotZero).
ContainerStatus resolvePayloadSpan(ContainerHeader *header, uint64_t fileLength, const CertificateTable &table,
                                   uint32_t *paddingLength);

// True when all `count` bytes are zero.
bool isZeroPadding(const unsigned char *bytes, size_t count);

// Reads exactly `count` bytes at `offset` of the package into buffer; false
// when they cannot be had (the reader's caller knows why).
typedef bool (*PackageReadFunction)(void *context, uint64_t offset, void *buffer, uint32_t count);

// Every step, in order, on a package of `length` bytes read piece by piece
// through `read`: the head, the name field, the PE headers as far as the
// file holds them (for the certificate table, into *table; {0, 0} for none
// or when the steps stop before it), and the 0-7 bytes between the payload
// and that table. The one read sequence of the installer, the packager and
// the tests. False when a read failed; otherwise true, with *status.
bool readPackage(PackageReadFunction read, void *context, uint64_t length, ContainerHeader *header,
                 CertificateTable *table, ContainerStatus *status);

// readPackage on a whole package image in memory.
ContainerStatus readContainerHeader(const unsigned char *image, uint64_t length, ContainerHeader *header);

// Copies exactly the NAME_FIELD_SIZE bytes of the name field into out, which
// must be at least that large; the bytes after them are left as they were.
template <size_t N> void copyNameField(const ContainerHeader &header, char (&out)[N]) {
    static_assert(N >= NAME_FIELD_SIZE, "the name field must fit whole");
    for (size_t i = 0; i < NAME_FIELD_SIZE; ++i)
        out[i] = header.nameField[i];
}
