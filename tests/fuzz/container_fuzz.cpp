// Fuzzes the container reader, with its integrity record and certificate
// span: any image, never a read outside it, and a payload inside it.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 20)
        return 0;
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    std::vector<unsigned char> image(data, data + size);
    ContainerHeader header;
    if (readContainerHeader(image.data(), image.size(), &header) == ContainerStatus::Valid) {
        // A valid header's name and payload lie inside the image; with the
        // record, the name leaves the record's bytes alone.
        size_t nameLength = strnlen(header.nameField, NAME_FIELD_SIZE);
        if (nameLength >= (header.hasIntegrityRecord ? 239u : NAME_FIELD_SIZE))
            __builtin_trap();
        if (header.payloadStart + header.payloadLength > image.size() ||
            header.payloadStart != header.payloadOffset + uint64_t{NAME_FIELD_SIZE})
            __builtin_trap();
    }
    return 0;
}
