/*
 * Reads and writes the Pictures page's profile values: the folder list as the folders record's
 * bytes, the caption choice, and the saved folder position. loadFolderSettings starts from the
 * store's defaults passed in through source and caption and lets the profile override them. The
 * position has a layout of its own: a mark, the root's byte count, the root as UTF-8, and then the
 * relative path as UTF-16 units, low byte first. The profile is touched only when where.usable is
 * set.
 */
#include "engine/settings/folder_settings.h"

#include <string>
#include <vector>

void loadFolderSettings(const RegistryLocation& where, Profile& profile, FolderSource& source,
                        int32_t& caption) {
    // A store's default folders stay only if they name this machine; the user's list, read next,
    // replaces them whole and is not filtered.
    std::erase_if(source.folders,
                  [](const std::string& folder) { return !isLocalDefaultFolder(folder); });
    if (!where.usable)
        return;
    std::vector<uint8_t> stored;
    FolderSource users;
    // A profile value that is absent or fails to decode leaves the filtered defaults in place.
    if (readProfileBinary(profile, ProfileValue::Folders, stored) &&
        decodeFolderSource(stored.data(), stored.size(), users))
        source = std::move(users);
    // A value outside 0..kFolderCaptionCount-1, including the -1 default, leaves caption as it
    // was.
    const int32_t choice = readProfileInt(profile, ProfileValue::FolderCaptions, -1);
    if (choice >= 0 && choice < kFolderCaptionCount)
        caption = choice;
}

bool saveFolderSettings(const RegistryLocation& where, Profile& profile, const FolderSource& source,
                        int32_t caption, unsigned parts) {
    std::vector<uint8_t> bytes;
    // Encoding comes first, so an invalid source writes nothing, not even the caption.
    if (!where.usable || !encodeFolderSource(source, bytes))
        return false;
    // A part not asked for in parts counts as written, and the caption write is tried even when
    // the list write fails.
    const bool folders =
        (parts & kFolderListPart) == 0 ||
        writeProfileBinary(profile, ProfileValue::Folders, bytes.data(), bytes.size());
    const bool captions = (parts & kFolderCaptionPart) == 0 ||
                          writeProfileInt(profile, ProfileValue::FolderCaptions, caption);
    return folders && captions;
}

namespace {

uint32_t readUint32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void putUint32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

} // namespace

bool loadFolderPosition(const RegistryLocation& where, Profile& profile,
                        SavedFolderPosition& position) {
    if (!where.usable)
        return false;
    std::vector<uint8_t> stored;
    // Example: root "C:\P" with relative u"a" takes 8 header bytes, 4 root bytes and 2 path bytes,
    // 14 in all.
    if (!readProfileBinary(profile, ProfileValue::FolderPosition, stored) || stored.size() < 8 ||
        readUint32(stored.data()) != kFolderPositionMark)
        return false;
    const size_t rootBytes = readUint32(stored.data() + 4);
    // stored.size() is at least 8 here, so the subtraction cannot wrap.
    if (rootBytes == 0 || rootBytes > kFolderSourceMaxPath || stored.size() - 8 < rootBytes)
        return false;
    const size_t pathBytes = stored.size() - 8 - rootBytes;
    // What follows the root is the path: at least one whole UTF-16 unit and no half unit.
    if (pathBytes < 2 || pathBytes % 2 != 0 || pathBytes / 2 > kMaxFolderPositionUnits)
        return false;
    std::string text(reinterpret_cast<const char*>(stored.data() + 8), rootBytes);
    if (text.find('\0') != std::string::npos || !isValidUtf8(text))
        return false;
    const uint8_t* units = stored.data() + 8 + rootBytes;
    std::u16string path(pathBytes / 2, u'\0');
    for (size_t i = 0; i < path.size(); ++i) {
        path[i] = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
        if (path[i] == u'\0')
            return false;
    }
    // position changes only after every check has passed.
    position.root = std::move(text);
    position.relative = std::move(path);
    return true;
}

bool saveFolderPosition(const RegistryLocation& where, Profile& profile,
                        const SavedFolderPosition& position) {
    const std::string& root = position.root;
    const std::u16string& relative = position.relative;
    // Applies the same size and zero-byte limits that loadFolderPosition reads with, and refuses
    // an empty root or path.
    if (!where.usable || root.empty() || root.size() > kFolderSourceMaxPath ||
        root.find('\0') != std::string::npos || relative.empty() ||
        relative.size() > kMaxFolderPositionUnits || relative.find(u'\0') != std::u16string::npos)
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(8 + root.size() + 2 * relative.size());
    putUint32(bytes, kFolderPositionMark);
    putUint32(bytes, static_cast<uint32_t>(root.size()));
    bytes.insert(bytes.end(), root.begin(), root.end());
    for (const char16_t unit : relative) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return writeProfileBinary(profile, ProfileValue::FolderPosition, bytes.data(), bytes.size());
}
