// "check": a structural check of a store file that reports every problem it
// finds, not just the first, and works on files the library refuses to open.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_decoder.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "engine/store/store_file.h"
#include "imaging/image.h"
#include "tools/kestrel-pack/command.h"
#include "tools/kestrel-pack/manifest.h"
#include "tools/kestrel-pack/picture_convert.h"

namespace {

// Reads a store file directly with std::ifstream rather than through ContentStore, printing each
// structural problem as it is found; run() stops early only when a later step cannot be reached at
// all.
class StoreChecker {
public:
    explicit StoreChecker(std::string path) : path_(std::move(path)) {}

    // Returns the number of problems found.
    size_t run() {
        // Order matters: file size, header, directory count, directory extent, entries, then
        // overlaps; each step relies on the bounds proved before it.
        file_.open(path_, std::ios::binary);
        if (!file_)
            return problem("cannot open the file");
        file_.seekg(0, std::ios::end);
        // A failed tellg returns -1, clamped to 0 so that readAt then refuses every read.
        size_ = static_cast<uint64_t>(std::max<std::streamoff>(file_.tellg(), 0));
        StoreHeader header{};
        if (!readAt(0, &header, sizeof header))
            return problem("shorter than the 16-byte header");
        checkHeader(header);
        uint32_t count = 0;
        // The directory is a 4-byte count followed by count entries of kStoreEntrySize bytes.
        if (!readAt(header.directoryOffset, &count, sizeof count))
            return problem("directory offset " + std::to_string(header.directoryOffset) +
                           " lies outside the file (" + std::to_string(size_) + " bytes)");
        // 64-bit arithmetic so a huge count cannot wrap. Example: offset 1000 with 3 entries ends
        // at 1000 + 4 + 288 = 1292, which must equal the file size.
        const uint64_t directoryEnd =
            uint64_t{header.directoryOffset} + 4 + uint64_t{count} * kStoreEntrySize;
        if (directoryEnd > size_)
            return problem("directory of " + std::to_string(count) +
                           " entries runs past the end of the file");
        // Trailing bytes are reported, but checking continues.
        if (directoryEnd != size_)
            problem(std::to_string(size_ - directoryEnd) + " bytes after the directory");
        std::vector<StoreDirectoryEntry> entries(count);
        // The result is not tested because the range was already proved to lie inside the file.
        readAt(uint64_t{header.directoryOffset} + 4, entries.data(),
               uint64_t{count} * kStoreEntrySize);
        std::vector<std::pair<uint64_t, uint64_t>> extents;
        std::map<std::string, uint32_t> seen;
        // checkEntry fills extents with each record's byte range and seen with its case-folded
        // name.
        for (uint32_t i = 0; i < count; ++i)
            checkEntry(i, entries[i], header.directoryOffset, extents, seen);
        // After sorting by start offset, a record starting before its predecessor ends overlaps
        // it; example: [16, 120) then [100, 200).
        std::sort(extents.begin(), extents.end());
        for (size_t i = 1; i < extents.size(); ++i)
            if (extents[i].first < extents[i - 1].second)
                problem("records at offsets " + std::to_string(extents[i - 1].first) + " and " +
                        std::to_string(extents[i].first) + " overlap");
        // Set only when run reaches its end; runCheck reads it only when no problem was found.
        entryCount_ = count;
        return problems_;
    }
    uint32_t entryCount() const { return entryCount_; }

private:
    // Prints at once and returns the new total, so "return problem(...)" ends run with the count
    // so far.
    size_t problem(const std::string& text) {
        std::cout << printable(path_ + ": " + text) << "\n";
        return ++problems_;
    }

    // The test is written as size > size_ - offset so offset + size cannot overflow; clear()
    // resets eof or fail flags from an earlier read, without which seekg and read would do
    // nothing.
    bool readAt(uint64_t offset, void* buffer, uint64_t size) {
        if (offset > size_ || size > size_ - offset)
            return false;
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
        return file_.gcount() == static_cast<std::streamsize>(size);
    }

    void checkHeader(const StoreHeader& header) {
        // Each byte OR 0x20 is compared with kStoreMagic, so the five magic letters match in
        // either case.
        const bool magicOk = std::equal(header.magic, header.magic + 5, kStoreMagic,
                                        [](char a, char b) { return (a | 0x20) == b; });
        if (!magicOk)
            problem("the file does not begin with \"mstor\"");
        // The upper 16 bits of the format word must equal the directory entry size.
        if ((header.formatWord >> 16) != kStoreEntrySize)
            problem("format word " + hex(header.formatWord) +
                    " does not give a 96-byte directory entry");
    }

    // Problems of a name field; the text up to the terminator otherwise.
    std::string checkName(const std::string& where, const char* what,
                          const char (&field)[kStoreNameField], bool paddingMustBeZero) {
        // No terminator within the field returns an empty string; names in the directory need zero
        // padding, those in record headers do not.
        const char* end = std::find(field, field + kStoreNameField, '\0');
        if (end == field + kStoreNameField) {
            problem(where + ": " + what + " has no terminating zero");
            return {};
        }
        if (end == field)
            problem(where + ": empty " + what);
        if (paddingMustBeZero &&
            std::any_of(end, field + kStoreNameField, [](char c) { return c != 0; }))
            problem(where + ": bytes after the " + std::string(what) + " are not zero");
        return std::string(field, end);
    }

    void checkEntry(uint32_t index, const StoreDirectoryEntry& entry, uint32_t directoryOffset,
                    std::vector<std::pair<uint64_t, uint64_t>>& extents,
                    std::map<std::string, uint32_t>& seen) {
        std::string where = "entry " + std::to_string(index);
        const std::string group = checkName(where, "group", entry.group, true);
        const std::string name = checkName(where, "name", entry.name, true);
        where += " (" + group + "/" + name + ")";
        if (entry.reserved[0] != 0 || entry.reserved[1] != 0)
            problem(where + ": reserved bytes are not zero");
        RecordHeader header{};
        // An entry whose record header cannot be read is not checked further and adds no extent to
        // the overlap test.
        if (entry.offset < sizeof(StoreHeader) || !readAt(entry.offset, &header, sizeof header)) {
            problem(where + ": record offset " + std::to_string(entry.offset) +
                    " lies outside the records");
            return;
        }
        // The end uses the size from the record header, not the directory entry, since that is
        // what the record itself claims.
        const uint64_t end = uint64_t{entry.offset} + sizeof header + header.size;
        if (end > size_)
            problem(where + ": record data runs past the end of the file");
        else if (end > directoryOffset && entry.offset < uint64_t{directoryOffset} + 4)
            problem(where + ": record overlaps the directory");
        // Recorded even when it runs past the file, so overlap checking still covers it.
        extents.emplace_back(entry.offset, end);
        const std::string headerGroup =
            checkName(where, "record header's group", header.group, false);
        const std::string headerName = checkName(where, "record header's name", header.name, false);
        // Names are compared case-insensitively, matching the case folding of the duplicate test.
        if (lower(headerGroup) != lower(group) || lower(headerName) != lower(name))
            problem(where + ": record header names " + headerGroup + "/" + headerName);
        if (header.size != entry.size)
            problem(where + ": size " + std::to_string(entry.size) +
                    " differs from the record header's " + std::to_string(header.size));
        // Deleted entries are still checked for structure but take no part in the duplicate test.
        if (entry.deleted != 0)
            return;
        // The key is the lowercased "group/name", so "Info/Name" and "info/name" collide; the
        // first live entry keeps the slot and each later one is reported against it.
        const auto [it, inserted] = seen.emplace(lower(group) + "/" + lower(name), index);
        if (!inserted)
            problem(where + ": duplicate of entry " + std::to_string(it->second) +
                    ", which hides it");
    }

    // ASCII-only and independent of the locale.
    static std::string lower(std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }
    static std::string hex(uint32_t value) {
        char text[16];
        // "0x" plus eight hex digits fits the 16-byte buffer.
        std::snprintf(text, sizeof text, "0x%08X", value);
        return text;
    }

    std::string path_;
    std::ifstream file_;
    uint64_t size_ = 0;
    size_t problems_ = 0;
    uint32_t entryCount_ = 0;
};

// The pictures of a content store that the engine would refuse: a format it
// does not decode, or data that does not decode. Returns how many.
size_t checkPictures(const PackOptions& options, const std::string& path) {
    // Opened through the library, so a file it refuses yields no picture problems; the structure
    // checker has already reported why.
    ContentStore store(options.recordKey, options.keyPhrase);
    if (!store.openPath(path, true))
        return 0; // the structure check has said why
    // Only a content store (it has its descriptor) is read as a show; audio
    // stores and stores put together record by record are not.
    if (recordSize(store, records::kInfoGroup, records::kScreenSaverName) == 0)
        return 0;
    size_t problems = 0;
    auto check = [&](const std::string& what, const std::vector<uint8_t>& data) {
        // The format is judged from the data's bytes, never from a name.
        const PictureFormat format = sniffPictureFormat(data.data(), data.size());
        std::string why;
        if (format == PictureFormat::Unknown)
            why = "not a picture the engine shows (BMP, GIF, JPEG, PNG or JPEG 2000 code-stream)";
        else if (!engineShowsFormat(format))
            why = std::string("a ") + pictureFormatName(format) +
                  " picture, which the engine does not show (build the store again to "
                  "convert it)";
        else {
            // A reduced-scale decode still reads the whole JPEG.
            Image image;
            // A picture whose format the engine shows but whose data fails to decode counts as one
            // problem.
            if (!image.decode(data.data(), data.size(), kFormatAny, DecodeHint{64, 64}))
                why =
                    std::string("a ") + pictureFormatName(format) + " picture that does not decode";
        }
        if (!why.empty()) {
            std::cout << printable(path + ": " + what + ": " + why) << "\n";
            ++problems;
        }
    };
    std::vector<uint8_t> data;
    uint32_t items = 0;
    // items starts at zero; each item index is then used for both its data and its thumbnail.
    store.countGroup(records::kItemDataGroup, items);
    for (uint32_t i = 0; i < items; ++i) {
        // Only item data classified as a still image is checked; a thumbnail is checked whenever
        // it has a nonzero size and reads.
        if (readItemData(store, i, data) &&
            classifyItemData(data.data(), data.size(), nullptr) == ItemForm::StillImage)
            check("item " + std::to_string(i) + " (100)", data);
        if (thumbnailSize(store, i) != 0 && readThumbnail(store, i, data))
            check("thumbnail " + std::to_string(i) + " (109)", data);
    }
    const struct {
        const char* name;
        const char* what;
    } resources[] = {
        {records::kBannerPictureName, "banner picture"},
        {records::kPreviewPictureName, "preview picture"},
        {records::kOpeningDataName, "opening item"},
        {records::kVideoNoticeName, "video player notice"},
        {records::kAnimationNoticeName, "Flash player notice"},
    };
    for (const auto& r : resources) {
        // A missing resource is not a problem; the opening item is checked only when it is a still
        // image.
        if (!readWholeRecord(store, records::kResourceGroup, r.name, data))
            continue;
        if (std::string_view(r.name) == records::kOpeningDataName &&
            classifyItemData(data.data(), data.size(), nullptr) != ItemForm::StillImage)
            continue;
        check(std::string(r.what) + " (000/" + r.name + ")", data);
    }
    return problems;
}

// A folder source record that the engine would not read, or whose default
// folders name no folder of the user's machine (unless allowNetwork).
// Returns the number of problems.
size_t checkFolderSource(const PackOptions& options, const std::string& path, bool allowNetwork) {
    ContentStore store(options.recordKey, options.keyPhrase);
    if (!store.openPath(path, true))
        return 0; // the structure check has said why
    uint32_t size = 0;
    // A store without a folder source record has nothing to check.
    if (!store.sizeOf(records::kSettingsGroup, records::kFolderSourceName, size))
        return 0;
    FolderSource source;
    // A readable list yields one problem per non-local folder unless allowNetwork is set; an
    // unreadable record counts as exactly one problem.
    if (readFolderSource(store, source)) {
        if (allowNetwork)
            return 0;
        size_t problems = 0;
        for (size_t i = 0; i < source.folders.size(); ++i)
            if (!isLocalDefaultFolder(source.folders[i])) {
                std::cout << printable(path + ": user folders (settings/" +
                                       records::kFolderSourceName + "): folder " +
                                       std::to_string(i) + ": " +
                                       networkFolderProblem(source.folders[i]))
                          << "\n";
                ++problems;
            }
        return problems;
    }
    std::cout << printable(path + ": user folders (settings/" + records::kFolderSourceName +
                           "): not a folder list the engine reads")
              << "\n";
    return 1;
}

// The tracks of an audio store that no decoder reads (or that decode only in
// part). Returns how many.
size_t checkTracks(const PackOptions& options, const std::string& path) {
    ContentStore store(options.recordKey, options.keyPhrase);
    if (!store.openPath(path, true))
        return 0; // the structure check has said why
    // Checks every track index below the store's count; why stays "cannot be read" when the read
    // fails, and checkAudioTrack can replace it with its own reason.
    const uint32_t tracks = audioTrackCount(store);
    size_t problems = 0;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < tracks; ++i) {
        const std::string what = "track " + std::to_string(i) + " (104/" + std::to_string(i) + ")";
        std::string why = "cannot be read";
        if (!readAudioTrack(store, i, data) || !checkAudioTrack(data.data(), data.size(), &why)) {
            std::cout << printable(path + ": " + what + ": " + why) << "\n";
            ++problems;
        }
    }
    return problems;
}

// --allow-network-folders is taken from any position; every other argument, even one starting with
// '-', is treated as a store path.
int runCheck(const PackOptions& options, const std::vector<std::string>& argsIn) {
    std::vector<std::string> args;
    bool allowNetwork = false;
    for (const std::string& arg : argsIn) {
        if (arg == "--allow-network-folders")
            allowNetwork = true;
        else
            args.push_back(arg);
    }
    if (args.empty())
        return usageError("check");
    int result = 0;
    // Each path gets four independent checks whose problem counts are summed; all paths are
    // checked, and a problem in any of them makes the exit code 1.
    for (const std::string& path : args) {
        StoreChecker checker(path);
        size_t problems = checker.run();
        problems += checkPictures(options, path);
        problems += checkTracks(options, path);
        problems += checkFolderSource(options, path, allowNetwork);
        if (problems == 0) {
            std::cout << printable(path) << ": OK, " << checker.entryCount() << " entries\n";
        } else {
            std::cout << printable(path) << ": " << problems
                      << (problems == 1 ? " problem\n" : " problems\n");
            result = 1;
        }
    }
    return result;
}

const CommandRegistration kCheck{
    {"check", "[--allow-network-folders] STORE...",
     "check the structure of store files, that the engine shows their pictures and plays "
     "their tracks and that their default folders are on the user's machine; exit code 1 "
     "when any problem is found",
     runCheck,
     "  --allow-network-folders\n"
     "                     take default folders that are not drive-absolute or\n"
     "                     %VARIABLE%-rooted (shares, device and relative paths)\n"}};

} // namespace
