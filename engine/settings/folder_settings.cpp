#include "engine/settings/folder_settings.h"

#include <vector>

void loadFolderSettings(const RegistryLocation& where, Profile& profile, FolderSource& source,
                        int32_t& caption) {
    if (!where.usable)
        return;
    std::vector<uint8_t> stored;
    FolderSource users;
    if (profile.getBinary(kOptionsSection, kFoldersEntry, stored) &&
        decodeFolderSource(stored.data(), stored.size(), users))
        source = std::move(users);
    const int32_t choice = profile.getInt(kOptionsSection, kFolderCaptionsEntry, -1);
    if (choice >= 0 && choice < kFolderCaptionCount)
        caption = choice;
}

bool saveFolderSettings(const RegistryLocation& where, Profile& profile, const FolderSource& source,
                        int32_t caption, unsigned parts) {
    std::vector<uint8_t> bytes;
    if (!where.usable || !encodeFolderSource(source, bytes))
        return false;
    const bool folders =
        (parts & kFolderListPart) == 0 ||
        profile.writeBinary(kOptionsSection, kFoldersEntry, bytes.data(), bytes.size());
    const bool captions = (parts & kFolderCaptionPart) == 0 ||
                          profile.writeInt(kOptionsSection, kFolderCaptionsEntry, caption);
    return folders && captions;
}

bool loadFolderPosition(const RegistryLocation& where, Profile& profile, uint32_t& root,
                        std::u16string& relative) {
    if (!where.usable)
        return false;
    std::vector<uint8_t> stored;
    if (!profile.getBinary(kRuntimeSection, kFolderPositionEntry, stored) || stored.size() < 6 ||
        stored.size() % 2 != 0 || (stored.size() - 4) / 2 > kMaxFolderPositionUnits)
        return false;
    std::u16string path((stored.size() - 4) / 2, u'\0');
    for (size_t i = 0; i < path.size(); ++i) {
        path[i] = static_cast<char16_t>(stored[4 + 2 * i] | (stored[5 + 2 * i] << 8));
        if (path[i] == u'\0')
            return false;
    }
    root = static_cast<uint32_t>(stored[0]) | (static_cast<uint32_t>(stored[1]) << 8) |
           (static_cast<uint32_t>(stored[2]) << 16) | (static_cast<uint32_t>(stored[3]) << 24);
    relative = std::move(path);
    return true;
}

bool saveFolderPosition(const RegistryLocation& where, Profile& profile, uint32_t root,
                        const std::u16string& relative) {
    if (!where.usable || relative.empty() || relative.size() > kMaxFolderPositionUnits ||
        relative.find(u'\0') != std::u16string::npos)
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(4 + 2 * relative.size());
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(root >> shift));
    for (const char16_t unit : relative) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return profile.writeBinary(kRuntimeSection, kFolderPositionEntry, bytes.data(), bytes.size());
}
