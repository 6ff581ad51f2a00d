/*
 * Builds store files in the layout that store_file.h describes, from records kept in the order
 * they were added. add checks and queues records. image and write hand the same emitter a sink:
 * one appends to a byte vector, the other streams to a part file that is then renamed over the
 * target. The emitter works out every offset first, so the header's directory offset is known
 * before any byte goes out. It then sends the header, the records and the directory, in that
 * order. Each call builds its own RecordCipher from the key phrase.
 */
#include "engine/store/store_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/store/store_file.h"

namespace {

using Sink = std::function<bool(const void*, size_t)>;

// Writes no terminator. Every caller passes a zero-initialised field and a name that validName
// limits to 40 characters, so the last byte stays zero.
void copyName(char (&field)[kStoreNameField], const std::string& text) {
    std::memcpy(field, text.data(), text.size());
}

// Rejects embedded zero bytes, which a zero-terminated field could not hold intact.
bool validName(const std::string& text) {
    return !text.empty() && text.size() <= kStoreMaxNameLength &&
           text.find('\0') == std::string::npos;
}

// Emits the whole file, piece by piece: header, records, directory.
bool emit(const std::vector<StoreRecord>& records, bool encipher, RecordCipher& cipher,
          const std::string& recordKey, const Sink& sink) {
    // Offsets are summed in 64 bits so the 4 GiB check below sees the true total, not a wrapped
    // value. Example: records of 10 and 20 bytes sit at 16 and 114 (16 + 88 + 10), and the
    // directory starts at 222.
    uint64_t offset = sizeof(StoreHeader);
    std::vector<StoreDirectoryEntry> directory(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        StoreDirectoryEntry& entry = directory[i];
        copyName(entry.group, records[i].group);
        copyName(entry.name, records[i].name);
        entry.offset = static_cast<uint32_t>(offset);
        entry.size = static_cast<uint32_t>(records[i].data.size());
        entry.deleted = records[i].deleted ? 1 : 0;
        offset += sizeof(RecordHeader) + records[i].data.size();
        // This is checked before anything reaches the sink, so a store that is too large produces
        // no output at all. The final offset becomes the directory offset, which must fit the
        // header's 32-bit field.
        if (offset > std::numeric_limits<uint32_t>::max())
            return false;
    }

    StoreHeader header{};
    std::memcpy(header.magic, kStoreMagic, sizeof kStoreMagic);
    header.formatWord = kStoreFormatWord;
    header.directoryOffset = static_cast<uint32_t>(offset);
    if (!sink(&header, sizeof header))
        return false;

    std::vector<uint8_t> head;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::vector<uint8_t>& data = records[i].data;
        RecordHeader recordHeader{};
        copyName(recordHeader.group, records[i].group);
        copyName(recordHeader.name, records[i].name);
        recordHeader.size = directory[i].size;
        if (!sink(&recordHeader, sizeof recordHeader))
            return false;
        // Only the first kCipheredRecordHead bytes (all of a shorter record) are copied out and
        // enciphered, so the record's own data stays unchanged. The rest is sent as it is. With
        // enciphering off, the head is empty.
        const size_t headSize = encipher ? std::min<size_t>(data.size(), kCipheredRecordHead) : 0;
        head.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(headSize));
        cipherRecordHead(cipher, recordKey, head.data(), static_cast<uint32_t>(headSize));
        if (!sink(head.data(), headSize) || !sink(data.data() + headSize, data.size() - headSize))
            return false;
    }
    // The entry count comes first, then the entries, as the layout requires at the directory
    // offset.
    const auto count = static_cast<uint32_t>(directory.size());
    return sink(&count, sizeof count) &&
           sink(directory.data(), directory.size() * sizeof(StoreDirectoryEntry));
}

} // namespace

StoreWriter::StoreWriter()
    : StoreWriter(std::string(defaultRecordKey()), std::string(defaultKeyPhrase())) {}

StoreWriter::StoreWriter(std::string recordKey, std::string keyPhrase)
    : recordKey_(std::move(recordKey)), keyPhrase_(std::move(keyPhrase)) {}

bool StoreWriter::add(std::string group, std::string name, std::vector<uint8_t> data,
                      bool deleted) {
    if (!validName(group) || !validName(name))
        return false;
    records_.push_back({std::move(group), std::move(name), std::move(data), deleted});
    return true;
}

std::vector<uint8_t> StoreWriter::image() const {
    std::vector<uint8_t> bytes;
    RecordCipher cipher(keyPhrase_);
    const bool ok = emit(records_, encipher_, cipher, recordKey_, [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return true;
    });
    // The byte sink never fails, so false can only mean the 4 GiB limit, and an empty vector
    // reports it.
    if (!ok)
        bytes.clear();
    return bytes;
}

bool StoreWriter::write(const std::string& path, std::string* error) const {
    auto failWith = [&](const std::string& message) {
        if (error != nullptr)
            *error = message;
        return false;
    };
    // Written beside the target so that the final rename stays on one volume.
    const std::string partPath = path + ".part";
    {
        std::ofstream out(partPath, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            return failWith("cannot create " + partPath);
        RecordCipher cipher(keyPhrase_);
        bool written = true;
        // written records whether the stream accepted the last piece, so that a write error can be
        // told apart from the size limit.
        const bool ok = emit(records_, encipher_, cipher, recordKey_, [&](const void* p, size_t n) {
            written = static_cast<bool>(
                out.write(static_cast<const char*>(p), static_cast<std::streamsize>(n)));
            return written;
        });
        out.flush();
        out.close();
        // The part file is removed on either failure. The size-limit message is chosen only when
        // every write succeeded, because then emit must have stopped at its offset check.
        if (!ok || out.fail()) {
            std::error_code ec;
            std::filesystem::remove(partPath, ec);
            return failWith(
                written && !out.fail()
                    ? std::string("the store would exceed 4 GiB, the limit of its offsets")
                    : "cannot write " + partPath);
        }
    }
    std::error_code ec;
    // On failure the part file is removed and the message carries the system's reason.
    std::filesystem::rename(partPath, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(partPath, ignored);
        return failWith("cannot replace " + path + ": " + ec.message());
    }
    return true;
}
