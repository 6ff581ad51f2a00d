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
                        int32_t caption) {
    std::vector<uint8_t> bytes;
    if (!where.usable || !encodeFolderSource(source, bytes))
        return false;
    const bool folders =
        profile.writeBinary(kOptionsSection, kFoldersEntry, bytes.data(), bytes.size());
    return profile.writeInt(kOptionsSection, kFolderCaptionsEntry, caption) && folders;
}
