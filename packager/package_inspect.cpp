// Reading a package file back, piece by piece: the installer's checks from
// the core, each failure explained, then the payload streamed through its
// checksums.
#include "packager/package_inspect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>

#include "core/certificate_table.h"
#include "core/container.h"
#include "core/crc32c.h"
#include "core/integrity_record.h"
#include "packager/details_rules.h"
#include "packager/file_io.h"
#include "packager/package_format.h"
#include "packager/name_rules.h"
#include "packager/package_writer.h"
#include "packager/quoted.h"
#include "packager/sha256.h"

namespace packager {

namespace {

constexpr std::size_t HASH_BUFFER_SIZE = 1 << 20;
const std::string DAMAGED = "is a damaged package: ";

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

std::string byteCount(std::uint64_t count) {
    return number(count) + (count == 1 ? " byte" : " bytes");
}

std::string follow(std::uint64_t count) {
    return byteCount(count) + (count == 1 ? " follows" : " follow");
}

std::string tableText(const CertificateTable &table) {
    return "its certificate table (" + byteCount(table.size) + " at byte " + number(table.offset) + ")";
}

} // namespace

std::string kindWords(PackageKind kind) {
    switch (kind) {
    case PackageKind::Unknown:
        break;
    case PackageKind::ScreenSaver:
        return "screen saver";
    case PackageKind::Module:
        return "player module";
    case PackageKind::ScreenSaverRemover:
        return "screen saver remover, for everyone";
    case PackageKind::UserScreenSaverRemover:
        return "screen saver remover, for the current user";
    case PackageKind::ModuleRemover:
        return "player module remover";
    }
    return "no package";
}

std::string damageText(const ContainerHeader &header, std::uint64_t size, const CertificateTable &table) {
    std::uint64_t end = header.payloadStart + header.payloadLength;
    std::string payloadEnd = "its payload's end at byte " + number(end) + " (by its integrity record)";
    const auto *field = reinterpret_cast<const unsigned char *>(header.nameField);
    IntegrityRecord record{0, 0};
    switch (header.damage) {
    case ContainerDamage::None:
        break;
    case ContainerDamage::TooShort:
        return "it is shorter than 94 bytes";
    case ContainerDamage::NameFieldOutside:
        return "its payload offset (" + number(header.payloadOffset) + ") leaves no room for the name field in its " +
               number(size) + " bytes";
    case ContainerDamage::NameWithoutEnd:
        return readIntegrityRecord(field, &record)
                   ? "its name field has no NUL before its integrity record (in bytes 0-238)"
                   : "its name field has no NUL";
    case ContainerDamage::DetailsBroken:
        return detailsDamageText(header.nameField) + ", so the installer refuses it";
    case ContainerDamage::PayloadCutShort:
        readIntegrityRecord(field, &record);
        return "it is cut short: its integrity record gives a payload of " + byteCount(record.payloadLength) +
               ", but only " + follow(size - header.payloadStart) + " the name field";
    case ContainerDamage::BytesAfterPayload:
        return follow(size - end) + " " + payloadEnd + ", and it is not signed: bytes were added after it was packed";
    case ContainerDamage::EmptyCertificateTable:
        return "its security directory names an empty certificate table at byte " + number(table.offset);
    case ContainerDamage::TableOutsideFile:
        return tableText(table) + " runs past the end of the file (" + number(size) + " bytes)";
    case ContainerDamage::TableOverlapsPayload:
        return tableText(table) + " overlaps its payload, which ends at byte " + number(end) +
               " by its integrity record";
    case ContainerDamage::TableNotAtBoundary:
        return tableText(table) + " does not begin at byte " + number((end + 7) / 8 * 8) +
               ", the first 8-byte boundary after " + payloadEnd;
    case ContainerDamage::TableNotAtEnd:
        return tableText(table) + " ends at byte " + number(table.offset + table.size) +
               ", before the end of the file (" + number(size) + " bytes): bytes were added after it";
    case ContainerDamage::PaddingNotZero:
        return "the padding (" + byteCount(table.offset - end) + ") between its payload's end at byte " + number(end) +
               " and " + tableText(table) + " is not all zero";
    }
    return "it breaks the package format";
}

namespace {

class Inspection {
public:
    Inspection(const std::filesystem::path &path, std::string *error)
        : shown_(inQuotes(path.u8string())), error_(error) {}

    bool run(const std::filesystem::path &path, PackageSummary *summary);

private:
    bool cannotRead(const std::string &why) {
        *error_ = "cannot read package " + shown_ + ": " + why;
        return false;
    }
    bool refuse(const std::string &problem) {
        *error_ = shown_ + " " + problem;
        return false;
    }
    // Reads exactly `count` bytes at `offset`; false, with the error said,
    // when they cannot be read or are no longer there.
    bool readAt(std::uint64_t offset, unsigned char *data, std::size_t count);
    bool readPayloadSignature(const ContainerHeader &header, PackageSummary *summary);
    bool streamPayload(const ContainerHeader &header, PackageSummary *summary);

    std::string shown_;
    std::string *error_;
    File file_;
    std::uint64_t size_ = 0;
};

bool Inspection::readAt(std::uint64_t offset, unsigned char *data, std::size_t count) {
    std::string why;
    std::size_t got = 0;
    if (!seekTo(file_, offset, &why) || !readUpTo(file_, data, count, &got, &why))
        return cannotRead(why);
    if (got != count)
        return refuse("changed while it was read");
    return true;
}

// The payload's own signature, as Windows finds it in the installed file:
// the security directory of its PE headers, in offsets of the payload.
bool Inspection::readPayloadSignature(const ContainerHeader &header, PackageSummary *summary) {
    summary->payloadIsProgram = false;
    summary->payloadCertificate = {0, 0};
    unsigned char dos[64];
    if (header.payloadLength < sizeof dos)
        return true;
    if (!readAt(header.payloadStart, dos, sizeof dos))
        return false;
    std::uint32_t at = peHeadersOffset(dos);
    if (dos[0] != 'M' || dos[1] != 'Z' || at >= header.payloadLength)
        return true;
    unsigned char headers[PE_HEADERS_SIZE];
    auto count = static_cast<std::size_t>(std::min<std::uint64_t>(PE_HEADERS_SIZE, header.payloadLength - at));
    if (!readAt(header.payloadStart + at, headers, count))
        return false;
    if (count < 4 || std::memcmp(headers, "PE\0\0", 4) != 0)
        return true;
    summary->payloadIsProgram = true;
    readCertificateTable(headers, count, &summary->payloadCertificate);
    return true;
}

// Two buffers: while this thread takes the SHA-256 of one piece, a second
// thread takes its CRC-32C and reads the next piece into the other buffer,
// so that the read and both checksums overlap (docs/performance.md).
bool Inspection::streamPayload(const ContainerHeader &header, PackageSummary *summary) {
    std::string why;
    if (!seekTo(file_, header.payloadStart, &why))
        return cannotRead(why);
    Sha256 hash;
    std::uint32_t checksum = 0;
    std::vector<unsigned char> buffers[2] = {std::vector<unsigned char>(HASH_BUFFER_SIZE),
                                             std::vector<unsigned char>(HASH_BUFFER_SIZE)};
    std::uint64_t left = header.payloadLength;
    auto pieceOf = [&] { return static_cast<std::size_t>(std::min<std::uint64_t>(left, HASH_BUFFER_SIZE)); };
    std::size_t got = 0;
    if (left > 0 && !readUpTo(file_, buffers[0].data(), pieceOf(), &got, &why))
        return cannotRead(why);
    if (got != pieceOf())
        return refuse("changed while it was read");
    for (int current = 0; left > 0; current = 1 - current) {
        left -= got;
        const unsigned char *piece = buffers[current].data();
        const std::size_t pieceSize = got;
        const std::size_t wanted = pieceOf();
        bool readOk = true;
        std::size_t nextGot = 0;
        std::string readWhy;
        auto other = [&] {
            checksum = crc32cExtend(checksum, piece, pieceSize);
            if (wanted > 0)
                readOk = readUpTo(file_, buffers[1 - current].data(), wanted, &nextGot, &readWhy);
        };
        std::future<void> done;
        try {
            done = std::async(std::launch::async, other);
        } catch (const std::system_error &) {
            other(); // no thread to be had: one after the other
        }
        hash.update(piece, pieceSize);
        if (done.valid())
            done.get();
        if (!readOk)
            return cannotRead(readWhy);
        if (nextGot != wanted)
            return refuse("changed while it was read");
        got = nextGot;
    }
    std::uint64_t sizeNow = 0;
    if (!fileSize(file_, &sizeNow) || sizeNow != size_)
        return refuse("changed while it was read");
    summary->payloadSha256 = toHex(hash.finish());
    summary->payloadCrc32c = checksum;
    return true;
}

bool Inspection::run(const std::filesystem::path &path, PackageSummary *summary) {
    std::string why;
    if (!openRegularFile(path, &file_, &size_, &why))
        return cannotRead(why);
    if (size_ >= PACKAGE_SIZE_LIMIT)
        return refuse("is 2 GiB or larger, more than the installer can read");
    // The installer's own read sequence, through this inspection's reads.
    ContainerHeader header;
    CertificateTable table;
    ContainerStatus status = ContainerStatus::UnknownKind;
    auto read = [](void *context, std::uint64_t offset, void *buffer, std::uint32_t count) {
        return static_cast<Inspection *>(context)->readAt(offset, static_cast<unsigned char *>(buffer), count);
    };
    if (!readPackage(read, this, size_, &header, &table, &status))
        return false;
    switch (status) {
    case ContainerStatus::UnknownKind:
        return refuse("is not a package: no kind tag (\"SCR\" or \"MOD\") at byte 84 (a bare installer?)");
    case ContainerStatus::Damaged:
        return refuse(DAMAGED + damageText(header, size_, table));
    case ContainerStatus::Valid:
        break;
    }
    std::uint64_t payloadEnd = header.payloadStart + header.payloadLength;

    PackageSummary found;
    found.kind = header.kind;
    found.tag = tagText(header.kind);
    found.name = header.nameField;
    // A name that is not UTF-8 is an older saverpack's, in a Windows code
    // page, which the installer packed with it checked byte by byte: for
    // that check every byte above 127 stands for a letter.
    std::string nameProblem;
    NameProblem problem = explainNameProblem(found.name, &nameProblem);
    found.nameIsUtf8 = problem != NameProblem::NotUtf8;
    if (!found.nameIsUtf8) {
        std::string bytewise = found.name;
        for (char &c : bytewise)
            if (static_cast<unsigned char>(c) >= 0x80)
                c = '_';
        problem = explainNameProblem(bytewise, &nameProblem);
    }
    if (problem != NameProblem::None)
        return refuse(DAMAGED + "its display name " + inQuotes(found.name) + " " + nameProblem +
                      ", so the installer refuses it");
    found.details.publisher = header.details.publisher;
    found.details.version = header.details.version;
    found.payloadOffset = header.payloadOffset;
    found.payloadSize = header.payloadLength;
    found.hasIntegrityRecord = header.hasIntegrityRecord;
    found.recordedCrc32c = header.payloadChecksum;
    found.certificateOffset = table.offset;
    found.certificateSize = table.size;
    // The zero bytes between the payload and a certificate table after it.
    found.paddingLength =
        table.size != 0 && table.offset > payloadEnd ? static_cast<std::uint32_t>(table.offset - payloadEnd) : 0;
    if (table.offset == 0 && table.size == 0)
        found.signature = Signature::None;
    else if (header.hasIntegrityRecord || payloadEnd < size_)
        found.signature = Signature::AfterPayload;
    else
        found.signature = Signature::InPayload;

    if (!readPayloadSignature(header, &found) || !streamPayload(header, &found))
        return false;
    if (found.hasIntegrityRecord && found.payloadCrc32c != found.recordedCrc32c)
        return refuse(DAMAGED + "its payload's CRC-32C is " + hex32(found.payloadCrc32c) +
                      ", but its integrity record gives " + hex32(found.recordedCrc32c) +
                      ": the payload or the record has changed since it was packed");
    *summary = std::move(found);
    return true;
}

} // namespace

bool inspectPackage(const std::filesystem::path &path, PackageSummary *summary, std::string *error) {
    Inspection inspection(path, error);
    return inspection.run(path, summary);
}

} // namespace packager
