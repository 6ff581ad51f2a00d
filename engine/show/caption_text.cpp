#include "engine/show/caption_text.h"

std::u16string cutCaption(std::u16string text, size_t max) {
    if (text.size() <= max)
        return text;
    size_t cut = max;
    // A high surrogate last would lose its low half.
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
        --cut;
    text.resize(cut);
    return text;
}

std::u16string pictureFolderName(const std::u16string& path) {
    std::u16string folder = path;
    // The long-path forms name the same places as the plain ones.
    if (folder.compare(0, 8, u"\\\\?\\UNC\\") == 0)
        folder = u"\\\\" + folder.substr(8);
    else if (folder.compare(0, 4, u"\\\\?\\") == 0)
        folder.erase(0, 4);
    const size_t slash = folder.find_last_of(u'\\');
    if (slash == std::u16string::npos)
        return {};
    folder.erase(slash);
    while (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    const size_t cut = folder.find_last_of(u'\\');
    // Left alone, "C:" is the drive's root and names it.
    return cut == std::u16string::npos ? folder : folder.substr(cut + 1);
}
