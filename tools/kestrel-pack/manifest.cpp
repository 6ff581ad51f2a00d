// The manifest reader: a JSON manifest (docs/kestrel-pack.md) into a
// Manifest, with every value checked and every message naming the file and
// the field. The quick build (manifest_quick.cpp) reads its folder's manifest
// through here too.
#include "tools/kestrel-pack/manifest.h"

#include "common/hand_off.h"
#include "engine/settings/option_table.h"
#include "engine/show/fade_pacing.h"
#include "engine/show/show_timing.h"
#include "tools/kestrel-pack/manifest_json.h"
#include "tools/kestrel-pack/project_path.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The code page the engine's texts are in (Windows-1252): the characters of
// 0x80..0x9F that differ from Latin-1, by code point.
struct Cp1252Extra {
    uint32_t codePoint;
    uint8_t byte;
};
const Cp1252Extra kCp1252Extras[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

} // namespace

// Converts UTF-8 to single bytes: ASCII and U+00A0..U+00FF keep their own value as a byte, and
// other code points go through the table. Returns false on a malformed lead or continuation byte,
// a truncated sequence, a zero code point, or a character with no byte. For example, "é" (C3 A9)
// decodes to 0xE9 and is written as that byte.
bool toSingleByte(const std::string& utf8, std::string& out) {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = 0;
        size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // i + extra must still be an index inside the string; otherwise the sequence is cut off by
        // the end of the text.
        if (extra > 0 && i + extra >= utf8.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        i += extra + 1;
        if (cp == 0)
            return false;
        // U+0080..U+009F do not take this path, and no table entry has a code point that low, so
        // they are refused.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // A linear search of the table; a code point the table does not list has no byte in the
        // code page.
        auto it = std::find_if(std::begin(kCp1252Extras), std::end(kCp1252Extras),
                               [cp](const Cp1252Extra& e) { return e.codePoint == cp; });
        if (it == std::end(kCp1252Extras))
            return false;
        out.push_back(static_cast<char>(it->byte));
    }
    return true;
}

// Copies the path's UTF-8 bytes into a plain std::string, byte for byte.
std::string utf8Of(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {

// The reverse of utf8Of: treats the manifest's text as UTF-8 so that non-ASCII file names resolve
// to the same path on every platform.
fs::path pathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Reads manifest values with messages that name the file and the field.
class Reader {
public:
    // base_ is the manifest's folder, against which relative file names resolve. error_ refers to
    // the caller's string, so the Reader must not outlive it.
    Reader(const fs::path& file, std::string& error, bool allowOutside = false,
           bool allowNetworkFolders = false)
        : file_(file), base_(file.parent_path()), error_(error), allowOutside_(allowOutside),
          allowNetworkFolders_(allowNetworkFolders) {}

    bool allowNetworkFolders() const { return allowNetworkFolders_; }

    // Always returns false, so readers can write "return r.fail(...)". The message is "file:
    // where: problem", and the ": where" part is left out when where is empty.
    bool fail(const std::string& where, const std::string& problem) {
        error_ = file_.string() + (where.empty() ? "" : ": " + where) + ": " + problem;
        return false;
    }

    // The value must be an object whose keys are all known.
    bool object(const json& j, const std::string& where, std::initializer_list<const char*> known) {
        if (!j.is_object())
            return fail(where, "must be an object");
        for (const auto& [key, value] : j.items()) {
            (void)value;
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
                return fail(join(where, key), "unknown field");
        }
        return true;
    }

    static std::string join(const std::string& where, const std::string& key) {
        return where.empty() ? key : where + "." + key;
    }

    // An absent key leaves out unchanged and succeeds, so out keeps its default. JSON true and
    // false are accepted as 1 and 0, but only when the range holds both values.
    bool integer(const json& obj, const char* key, const std::string& where, int32_t& out,
                 int64_t low, int64_t high) {
        if (!obj.contains(key))
            return true;
        const json& v = obj[key];
        std::string at = join(where, key);
        if (v.is_boolean() && low <= 0 && high >= 1) {
            out = v.get<bool>() ? 1 : 0;
            return true;
        }
        if (!v.is_number_integer())
            return fail(at, "must be a whole number");
        // Unsigned values are clamped to 2^62 before the cast, so a huge number fails the range
        // check instead of wrapping negative.
        int64_t n =
            v.is_number_unsigned()
                ? static_cast<int64_t>(std::min<uint64_t>(v.get<uint64_t>(), uint64_t{1} << 62))
                : v.get<int64_t>();
        if (n < low || n > high)
            return fail(at, "must be from " + std::to_string(low) + " to " + std::to_string(high));
        out = static_cast<int32_t>(n);
        return true;
    }

    // One of the stored values of an option of the Options page.
    bool choice(const json& obj, const char* key, const std::string& where, int32_t& out,
                OptionId option) {
        if (!obj.contains(key))
            return true;
        int32_t value = 0;
        // Reads any int32 first, then requires it to be one of the option's stored values.
        if (!integer(obj, key, where, value, std::numeric_limits<int32_t>::min(),
                     std::numeric_limits<int32_t>::max()))
            return false;
        std::string allowed;
        for (const OptionChoice& c : optionDef(option).choices) {
            if (c.value == value) {
                out = value;
                return true;
            }
            // The list of allowed values is only complete when no choice matches, which is the
            // only case in which it is printed.
            allowed += (allowed.empty() ? "" : ", ") + std::to_string(c.value) + " (" +
                       std::string(c.text) + ")";
        }
        return fail(join(where, key), "must be one of " + allowed);
    }

    bool flag(const json& obj, const char* key, const std::string& where, int32_t& out) {
        return integer(obj, key, where, out, 0, 1);
    }

    bool number(const json& obj, const char* key, const std::string& where, double& out, double low,
                double high) {
        if (!obj.contains(key))
            return true;
        const json& v = obj[key];
        if (!v.is_number())
            return fail(join(where, key), "must be a number");
        // Infinite and NaN values are refused along with values outside low..high.
        double d = v.get<double>();
        if (!std::isfinite(d) || d < low || d > high)
            return fail(join(where, key),
                        "must be a number from " + shortNumber(low) + " to " + shortNumber(high));
        out = d;
        return true;
    }

    // 0x00BBGGRR from a number or from "#RRGGBB".
    bool colour(const json& obj, const char* key, const std::string& where, uint32_t& out) {
        if (!obj.contains(key))
            return true;
        const json& v = obj[key];
        std::string at = join(where, key);
        // A plain number is taken as already being 0x00BBGGRR. JSON parsing stores a non-negative
        // integer as unsigned, so a negative number is refused.
        if (v.is_number_unsigned() && v.get<uint64_t>() <= 0xFFFFFF) {
            out = static_cast<uint32_t>(v.get<uint64_t>());
            return true;
        }
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            if (s.size() == 7 && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                uint32_t rgb = static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
                // Swaps the red and blue bytes. For example, "#FF8000" gives rgb 0xFF8000, and out
                // = 0x0000FF | 0x008000 | 0x000000 = 0x0080FF.
                out = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
                return true;
            }
        }
        return fail(at, "must be a colour \"#RRGGBB\" or a number 0x00BBGGRR");
    }

    // Text converted to the engine's code page, at most maxLength characters.
    bool text(const json& obj, const char* key, const std::string& where, std::string& out,
              size_t maxLength) {
        if (!obj.contains(key))
            return true;
        return textValue(obj[key], join(where, key), out, maxLength);
    }

    bool textValue(const json& v, const std::string& at, std::string& out, size_t maxLength) {
        if (!v.is_string())
            return fail(at, "must be text");
        std::string converted;
        if (!toSingleByte(v.get<std::string>(), converted))
            return fail(at, "holds a character outside the Windows-1252 code page");
        // The limit counts converted bytes, one per character, since every character becomes a
        // single byte.
        if (converted.size() > maxLength)
            return fail(at, "longer than " + std::to_string(maxLength) + " characters");
        out = std::move(converted);
        return true;
    }

    // Starts from the array's current text so that an absent key keeps it. A given value may hold
    // at most N - 1 characters.
    template <size_t N>
    bool field(const json& obj, const char* key, const std::string& where, char (&out)[N]) {
        std::string value = fieldText(out);
        if (!text(obj, key, where, value, N - 1))
            return false;
        setFieldText(out, value);
        return true;
    }

    // A file named relative to the manifest's folder.
    bool file(const json& obj, const char* key, const std::string& where, fs::path& out) {
        if (!obj.contains(key))
            return true;
        return fileValue(obj[key], join(where, key), out);
    }

    // Relative names resolve against the manifest's folder. Unless allowOutside_ is set, the
    // result must stay inside that folder, and leads names where the name actually ends up.
    bool fileValue(const json& v, const std::string& at, fs::path& out) {
        if (!v.is_string() || v.get<std::string>().empty())
            return fail(at, "must name a file");
        const std::string name = v.get<std::string>();
        out = base_ / pathFromUtf8(name);
        fs::path leads;
        // A manifest given without a folder has an empty parent path, so "." stands for the
        // current folder in the check and in the message.
        if (!allowOutside_ &&
            !staysInsideFolder(base_.empty() ? fs::path(".") : base_, out, &leads))
            return fail(at, name + " leads to " + utf8Of(leads) +
                                ", outside the folder of the manifest (" +
                                utf8Of(base_.empty() ? fs::current_path() : base_) +
                                "); build with --allow-outside to take files from elsewhere");
        return true;
    }

    // A video or Flash movie reference: a path in or below the engine's folder.
    bool reference(const json& v, const std::string& at, std::string& out) {
        // A reference is at most 1000 characters, and it is converted to the engine's code page
        // before its path is checked.
        if (!textValue(v, at, out, 1000))
            return false;
        if (!isSafeRelativePath(out))
            return fail(at, "must be a relative path in or below the engine's folder "
                            "(no drive, no leading separator, no \"..\", none of | < > * ? \" "
                            "or control characters, no device name such as CON or NUL)");
        return true;
    }

    // A link the engine and tiller open (or none): a web address, or a mail
    // address whose query only fills in the message.
    bool openableLink(const std::string& link, const std::string& at) {
        // An empty link means no link and is accepted.
        if (link.empty() || isOpenableUrl(link))
            return true;
        return fail(at, "must be an http://, https:// or mailto: address without blanks, quotes "
                        "or control characters (a mail address's query may hold only subject, "
                        "body, cc and bcc); the engine opens no other link");
    }

private:
    // Formats with the stream's default formatting, so 2.0 prints as "2" and 0.01 as "0.01".
    static std::string shortNumber(double d) {
        std::ostringstream s;
        s << d;
        return s.str();
    }

    fs::path file_;
    fs::path base_;
    std::string& error_;
    bool allowOutside_;
    bool allowNetworkFolders_;
};

// Exactly one of the three keys must be present. An image is a file on this machine, checked
// against the manifest's folder. A video or animation is a reference the engine resolves relative
// to its own folder.
bool readMedia(Reader& r, const json& obj, const std::string& where, ManifestMedia& media) {
    int kinds = (obj.contains("image") ? 1 : 0) + (obj.contains("video") ? 1 : 0) +
                (obj.contains("animation") ? 1 : 0);
    if (kinds != 1)
        return r.fail(where, "needs exactly one of \"image\", \"video\" and \"animation\"");
    if (obj.contains("image")) {
        media.kind = ManifestMedia::Kind::Image;
        return r.file(obj, "image", where, media.file);
    }
    bool video = obj.contains("video");
    media.kind = video ? ManifestMedia::Kind::Video : ManifestMedia::Kind::Animation;
    const char* key = video ? "video" : "animation";
    return r.reference(obj[key], Reader::join(where, key), media.reference);
}

// The opening item's defaults are set before reading, so keys left out keep these values.
bool readOpening(Reader& r, const json& j, ManifestOpening& opening) {
    const std::string w = "opening";
    if (!r.object(j, w,
                  {"image", "video", "animation", "delay", "delayUnit", "imageSize", "resample",
                   "sharpen", "alignment", "backgroundStyle", "backgroundColour", "palette",
                   "videoSize", "videoRate", "animationSize"}))
        return false;
    OpeningItem& p = opening.parameters;
    p = OpeningItem{};
    p.delay = 10;
    p.imageSize = 1;
    p.resample = 2;
    p.alignment = kAlignmentCenterMiddle;
    p.videoSize = 4;
    p.videoRate = 1.0;
    // A single && chain stops at the first failure. The blurred-style test succeeds when the style
    // is anything else, and otherwise ends the chain through fail, which returns false.
    return readMedia(r, j, w, opening.media) && r.integer(j, "delay", w, p.delay, 0, 60) &&
           r.choice(j, "delayUnit", w, p.delayUnit, OptionId::GeneralDelay) &&
           r.choice(j, "imageSize", w, p.imageSize, OptionId::ImageSize) &&
           r.choice(j, "resample", w, p.resample, OptionId::ImageResample) &&
           r.choice(j, "sharpen", w, p.sharpen, OptionId::ImageSharpen) &&
           r.choice(j, "alignment", w, p.alignment, OptionId::ImageAlignment) &&
           r.choice(j, "backgroundStyle", w, p.backgroundStyle, OptionId::ImageBackgroundStyle) &&
           (p.backgroundStyle != kBackgroundBlurred ||
            r.fail(w + ".backgroundStyle", "must be 0 (Custom Color) or 1 (Random Eyedrop)")) &&
           r.colour(j, "backgroundColour", w, p.backgroundColour) &&
           r.choice(j, "palette", w, p.palette, OptionId::ImagePalette) &&
           r.choice(j, "videoSize", w, p.videoSize, OptionId::VideoSize) &&
           r.number(j, "videoRate", w, p.videoRate, 0.01, 2.0) &&
           r.choice(j, "animationSize", w, p.animationSize, OptionId::AnimationSize);
}

// Each block is optional, and fields left out keep the values already in s.
bool readDefaults(Reader& r, const json& j, SaverSettings& s) {
    if (!r.object(j, "defaults",
                  {"display", "images", "captions", "videos", "animations", "audio", "mouse",
                   "monitors", "motion", "background", "keys"}))
        return false;
    if (!r.choice(j, "monitors", "defaults", s.monitors, OptionId::GeneralMonitors))
        return false;
    if (j.contains("motion")) {
        // By name, as the Options page lists them: "none", "gentle", "lively".
        const json& v = j["motion"];
        // A value that is not a string becomes the empty name, which matches no entry and is
        // refused with the same message.
        const std::string name = v.is_string() ? v.get<std::string>() : std::string();
        const std::pair<const char*, int32_t> names[] = {
            {"none", kMotionNone}, {"gentle", kMotionGentle}, {"lively", kMotionLively}};
        bool known = false;
        for (const auto& [text, value] : names) {
            if (name == text) {
                s.motion = value;
                known = true;
            }
        }
        if (!known)
            return r.fail("defaults.motion", "must be \"none\", \"gentle\" or \"lively\"");
    }
    if (j.contains("keys")) {
        // By name: "anyKey", "arrows", "arrowsAndMore".
        const json& v = j["keys"];
        const std::string name = v.is_string() ? v.get<std::string>() : std::string();
        const std::pair<const char*, int32_t> names[] = {{"anyKey", kKeysAnyKeyEnds},
                                                         {"arrows", kKeysArrowsStep},
                                                         {"arrowsAndMore", kKeysArrowsAndMore}};
        bool known = false;
        for (const auto& [text, value] : names) {
            if (name == text) {
                s.keys = value;
                known = true;
            }
        }
        if (!known)
            return r.fail("defaults.keys", "must be \"anyKey\", \"arrows\" or \"arrowsAndMore\"");
    }
    if (j.contains("display")) {
        const json& o = j["display"];
        const std::string w = "defaults.display";
        // A monitor delay is limited to 0..60 before its unit is applied.
        if (!r.object(o, w, {"delay", "delayUnit", "order", "mute"}) ||
            !r.integer(o, "delay", w, s.display.delay, 0, 60) ||
            !r.choice(o, "delayUnit", w, s.display.delayUnit, OptionId::GeneralDelay) ||
            !r.choice(o, "order", w, s.display.order, OptionId::GeneralOrder) ||
            !r.flag(o, "mute", w, s.display.mute))
            return false;
    }
    if (j.contains("images")) {
        const json& o = j["images"];
        const std::string w = "defaults.images";
        ImageSettings& m = s.images;
        if (!r.object(o, w,
                      {"size", "resample", "sharpen", "alignment", "backgroundStyle",
                       "backgroundColour", "palette", "transitionPriority"}) ||
            !r.choice(o, "size", w, m.size, OptionId::ImageSize) ||
            !r.choice(o, "resample", w, m.resample, OptionId::ImageResample) ||
            !r.choice(o, "sharpen", w, m.sharpen, OptionId::ImageSharpen) ||
            !r.choice(o, "alignment", w, m.alignment, OptionId::ImageAlignment) ||
            !r.choice(o, "backgroundStyle", w, m.backgroundStyle, OptionId::ImageBackgroundStyle) ||
            !r.colour(o, "backgroundColour", w, m.backgroundColour) ||
            !r.choice(o, "palette", w, m.palette, OptionId::ImagePalette) ||
            !r.integer(o, "transitionPriority", w, m.transitionPriority, 0, 2))
            return false;
        // The block keeps the two styles every engine knows.
        if (m.backgroundStyle == kBackgroundBlurred)
            return r.fail(w + ".backgroundStyle",
                          "must be 0 (Custom Color) or 1 (Random Eyedrop); the blurred picture "
                          "is defaults.background \"blurred\"");
        // Only an explicit backgroundStyle conflicts; a backgroundColour alongside "background" is
        // accepted.
        if (o.contains("backgroundStyle") && j.contains("background"))
            return r.fail("defaults.background",
                          "gives the background style again: give it once, here or as "
                          "defaults.images.backgroundStyle");
    }
    if (j.contains("background")) {
        // By name: "color", "eyedrop" or "blurred"; the blurred picture is
        // stored as the eyedrop with the blur on.
        const json& v = j["background"];
        const std::string name = v.is_string() ? v.get<std::string>() : std::string();
        const std::pair<const char*, int32_t> names[] = {{"color", kBackgroundCustomColour},
                                                         {"eyedrop", kBackgroundEyedrop},
                                                         {"blurred", kBackgroundBlurred}};
        bool known = false;
        for (const auto& [text, value] : names) {
            if (name == text) {
                // Stores "blurred" as the eyedrop style with backgroundBlur on, and the other two
                // names with their own style.
                storeBackgroundChoice(value, s.images.backgroundStyle, s.backgroundBlur);
                known = true;
            }
        }
        if (!known)
            return r.fail("defaults.background", "must be \"color\", \"eyedrop\" or \"blurred\"");
    }
    if (j.contains("captions")) {
        const json& o = j["captions"];
        const std::string w = "defaults.captions";
        CaptionSettings& c = s.captions;
        if (!r.object(
                o, w,
                {"location", "faceName", "size", "bold", "italic", "colour", "shadowColour"}) ||
            !r.choice(o, "location", w, c.location, OptionId::CaptionLocation) ||
            !r.field(o, "faceName", w, c.faceName) || !r.integer(o, "size", w, c.size, 1, 200) ||
            !r.flag(o, "bold", w, c.bold) || !r.flag(o, "italic", w, c.italic) ||
            !r.colour(o, "colour", w, c.colour) || !r.colour(o, "shadowColour", w, c.shadowColour))
            return false;
    }
    if (j.contains("videos")) {
        const json& o = j["videos"];
        const std::string w = "defaults.videos";
        if (!r.object(o, w, {"size", "rate"}) ||
            !r.choice(o, "size", w, s.videos.size, OptionId::VideoSize) ||
            !r.number(o, "rate", w, s.videos.rate, 0.01, 2.0))
            return false;
    }
    if (j.contains("animations")) {
        const json& o = j["animations"];
        const std::string w = "defaults.animations";
        if (!r.object(o, w, {"size"}) ||
            !r.choice(o, "size", w, s.animations.size, OptionId::AnimationSize))
            return false;
    }
    if (j.contains("audio")) {
        const json& o = j["audio"];
        const std::string w = "defaults.audio";
        if (!r.object(o, w, {"delay", "delayUnit", "order"}) ||
            !r.integer(o, "delay", w, s.audio.delay, 0, 60) ||
            !r.choice(o, "delayUnit", w, s.audio.delayUnit, OptionId::AudioDelay) ||
            !r.choice(o, "order", w, s.audio.order, OptionId::AudioOrder))
            return false;
    }
    if (j.contains("mouse")) {
        const json& o = j["mouse"];
        const std::string w = "defaults.mouse";
        if (!r.object(o, w, {"sensitivity", "buttonClicks"}) ||
            !r.choice(o, "sensitivity", w, s.mouse.sensitivity, OptionId::MouseSensitivity) ||
            !r.choice(o, "buttonClicks", w, s.mouse.buttonClicks, OptionId::MouseButtonClicks))
            return false;
    }
    return true;
}

// allow is cleared first, so "none" leaves every option off, while a list turns on only the
// options it names. Repeated numbers are harmless. A manifest without "allow" keeps the all-on
// flags from startManifest.
bool readAllow(Reader& r, const json& j, AllowFlags& allow) {
    allow = AllowFlags{};
    if (j.is_string() && (j == "all" || j == "none")) {
        if (j == "all")
            std::fill(std::begin(allow.allowed), std::end(allow.allowed), 1);
        return true;
    }
    if (!j.is_array())
        return r.fail("allow", "must be \"all\", \"none\" or a list of option numbers 0 to 22");
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number_integer() || j[i].get<int64_t>() < 0 ||
            j[i].get<int64_t>() >= kOptionCount)
            return r.fail("allow[" + std::to_string(i) + "]", "must be an option number 0 to 22");
        allow.allowed[j[i].get<int64_t>()] = 1;
    }
    return true;
}

bool readEffects(Reader& r, const json& j, EffectList& effects) {
    if (j.is_string() && j == "default") {
        effects = defaultEffectList();
        return true;
    }
    if (!j.is_array())
        return r.fail("effects", "must be \"default\" or a list of effects");
    if (j.size() > static_cast<size_t>(kEffectCount))
        return r.fail("effects", "holds more than " + std::to_string(kEffectCount) + " effects");
    // The fixed-size list is cleared, so a manifest listing three effects leaves every later entry
    // empty.
    effects = EffectList{}; // entries left out stay empty: no name, never listed or shown
    for (size_t i = 0; i < j.size(); ++i) {
        const json& o = j[i];
        const std::string w = "effects[" + std::to_string(i) + "]";
        TransitionEffect& e = effects.entries[i];
        // Defaults for keys an effect leaves out: a block size of 16, and enabled.
        e.blockSize = 16;
        e.enabled = 1;
        if (!r.object(o, w, {"type", "name", "stepDelay", "blockSize", "enabled"}))
            return false;
        if (!o.contains("type") || !o.contains("name"))
            return r.fail(w, "needs a \"type\" and a \"name\"");
        // The type is read before stepDelay because the type decides stepDelay's upper limit.
        if (!r.integer(o, "type", w, e.type, 0, kEffectTypeCount - 1))
            return false;
        // A Fade's stepDelay is its whole length; the other kinds sleep it
        // after each frame.
        const int64_t longestDelay = e.type == kFadeEffectType ? kMaxFadeMs : kMaxStepDelayMs;
        if (!r.field(o, "name", w, e.name) ||
            !r.integer(o, "stepDelay", w, e.stepDelay, 0, longestDelay) ||
            !r.integer(o, "blockSize", w, e.blockSize, 1, 4096) ||
            !r.flag(o, "enabled", w, e.enabled))
            return false;
        if (fieldText(e.name).empty())
            return r.fail(w + ".name", "must not be empty");
        // Each name is compared with every earlier one; a repeat is refused and named after the
        // first index that holds it.
        for (size_t k = 0; k < i; ++k)
            if (fieldText(effects.entries[k].name) == fieldText(e.name))
                return r.fail(w + ".name",
                              "repeats the name of effects[" + std::to_string(k) + "]");
    }
    return true;
}

// items is cleared first, so a failure part-way leaves only the items read so far.
bool readItems(Reader& r, const json& j, std::vector<ManifestItem>& items) {
    if (!j.is_array())
        return r.fail("items", "must be a list");
    items.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        const json& o = j[i];
        ManifestItem item;
        // Each item keeps its "items[i]" label so later messages can name it.
        item.where = "items[" + std::to_string(i) + "]";
        if (!r.object(o, item.where,
                      {"image", "video", "animation", "caption", "link", "thumbnail"}) ||
            !readMedia(r, o, item.where, item.media) ||
            !r.text(o, "caption", item.where, item.caption, kCaptionMax) ||
            !r.text(o, "link", item.where, item.link, kLinkMax) ||
            !r.file(o, "thumbnail", item.where, item.thumbnail) ||
            !r.openableLink(item.link, item.where + ".link"))
            return false;
        items.push_back(std::move(item));
    }
    return true;
}

// Flags that follow from what the manifest holds, so that they never disagree
// with the content (the engine trusts them).
void deriveContentFlags(const Manifest& m, ContentInfo& content) {
    content = ContentInfo{};
    using Kind = ManifestMedia::Kind;
    // Each flag is set when at least one item of that kind exists, so an empty list leaves them
    // all 0.
    for (const ManifestItem& item : m.items) {
        content.hasImages |= item.media.kind == Kind::Image ? 1 : 0;
        content.hasVideos |= item.media.kind == Kind::Video ? 1 : 0;
        content.hasAnimations |= item.media.kind == Kind::Animation ? 1 : 0;
    }
    content.hasAudio = m.audio.empty() ? 0 : 1;
    // Pictures from the user's folders are still images.
    if (m.userFolders)
        content.hasImages = 1;
    if (m.opening) {
        content.openingIsImage = m.opening->media.kind == Kind::Image ? 1 : 0;
        content.openingIsVideo = m.opening->media.kind == Kind::Video ? 1 : 0;
        content.openingIsAnimation = m.opening->media.kind == Kind::Animation ? 1 : 0;
    }
}

// An empty item list gives false. An image item passes without a thumbnail, while video and
// animation items need one.
bool allItemsHaveThumbnails(const Manifest& m) {
    return !m.items.empty() && std::all_of(m.items.begin(), m.items.end(), [](const auto& item) {
        return !item.thumbnail.empty() || item.media.kind == ManifestMedia::Kind::Image;
    });
}

} // namespace

// The folder text is put into the message as it is given.
std::string networkFolderProblem(const std::string& folder) {
    return "\"" + folder +
           "\" is not a folder of the user's machine: a store's default folders must be "
           "drive-absolute (C:\\...) or start with an environment variable (%USERPROFILE%\\...); "
           "a share, device or relative path would connect every show to another machine with "
           "the user's credentials (--allow-network-folders takes it all the same)";
}

namespace {

// "userFolders": {"folders": ["%USERPROFILE%\\Pictures"], "subfolders": true}
bool readUserFolders(Reader& r, const json& o, std::optional<FolderSource>& out) {
    const std::string w = "userFolders";
    if (!r.object(o, w, {"folders", "subfolders"}))
        return false;
    // subfolders keeps FolderSource's own default when the key is absent, and only a JSON true or
    // false is accepted.
    FolderSource source;
    if (o.contains("subfolders")) {
        if (!o["subfolders"].is_boolean())
            return r.fail(w + ".subfolders", "must be true or false");
        source.includeSubfolders = o["subfolders"].get<bool>();
    }
    if (o.contains("folders")) {
        const json& list = o["folders"];
        if (!list.is_array())
            return r.fail(w + ".folders", "must be a list of folders");
        if (list.size() > kFolderSourceMaxFolders)
            return r.fail(w + ".folders", "must not name more than " +
                                              std::to_string(kFolderSourceMaxFolders) + " folders");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = w + ".folders[" + std::to_string(i) + "]";
            if (!list[i].is_string() || list[i].get<std::string>().empty())
                return r.fail(at, "must name a folder");
            const std::string folder = list[i].get<std::string>();
            // The limit counts bytes of the raw manifest text; folders are not converted to the
            // engine's code page.
            if (folder.size() > kFolderSourceMaxPath || folder.find('\0') != std::string::npos)
                return r.fail(at, "must be 1 to " + std::to_string(kFolderSourceMaxPath) +
                                      " bytes without a zero byte");
            // Each folder must pass isLocalDefaultFolder unless network folders were allowed for
            // this build.
            if (!r.allowNetworkFolders() && !isLocalDefaultFolder(folder))
                return r.fail(at, networkFolderProblem(folder));
            source.folders.push_back(folder);
        }
    }
    // out is set only after every folder has passed, so a failure leaves it as it was.
    out = std::move(source);
    return true;
}

bool readManifest(Reader& r, const json& j, Manifest& m) {
    if (!r.object(j, "",
                  {"title", "publisher", "certificate", "pages", "about", "banner", "readMe",
                   "preview", "notices", "opening", "defaults", "allow", "effects", "items",
                   "audio", "fit", "userFolders"}))
        return false;
    // title and publisher must be present before any field is read; the other fields are optional.
    for (const char* key : {"title", "publisher"}) {
        if (!j.contains(key))
            return r.fail(key, "is missing");
    }
    if (!r.field(j, "title", "", m.info.title) || !r.field(j, "publisher", "", m.info.publisher) ||
        !r.field(j, "certificate", "", m.info.certificate))
        return false;
    if (fieldText(m.info.title).empty() || fieldText(m.info.publisher).empty())
        return r.fail(fieldText(m.info.title).empty() ? "title" : "publisher",
                      "must not be empty (it names the user's settings key)");
    // The check runs on the raw JSON text. By this point field has already refused a title or
    // publisher that is not text, so get<std::string> is safe.
    for (const char* key : {"title", "publisher"})
        if (j[key].get<std::string>().find('\\') != std::string::npos)
            return r.fail(key, "must not contain a backslash (it names the user's settings key)");
    if (titleNamesDevice(j["title"].get<std::string>()))
        return r.fail("title", "names a device such as CON, NUL or COM1: the files named after "
                               "it (" +
                                   packageFileName(j["title"].get<std::string>()) +
                                   ".scr, .ibx) would be that device; choose another title");

    // A "fit" value that is not a string, or not accepted by parseFitBox, gets the same message.
    if (j.contains("fit") &&
        (!j["fit"].is_string() || !parseFitBox(j["fit"].get<std::string>(), m.fit)))
        return r.fail("fit", "must be \"WIDTHxHEIGHT\", each side 16 to 65535 pixels");
    if (!r.file(j, "banner", "", m.banner) || !r.file(j, "readMe", "", m.readMe) ||
        !r.file(j, "preview", "", m.preview))
        return false;
    if (j.contains("notices")) {
        const json& o = j["notices"];
        if (!r.object(o, "notices", {"videoPlayerMissing", "animationPlayerMissing"}) ||
            !r.file(o, "videoPlayerMissing", "notices", m.videoNotice) ||
            !r.file(o, "animationPlayerMissing", "notices", m.animationNotice))
            return false;
    }
    if (j.contains("opening")) {
        // emplace sets the opening before it is read, so a failure leaves a partly read opening in
        // place.
        m.opening.emplace();
        if (!readOpening(r, j["opening"], *m.opening))
            return false;
    }
    if (j.contains("defaults")) {
        if (!readDefaults(r, j["defaults"], m.settings))
            return false;
        // These record whether the manifest itself gave each choice, as opposed to keeping the
        // defaults from startManifest.
        m.monitorsDefault = j["defaults"].contains("monitors");
        m.motionDefault = j["defaults"].contains("motion");
        m.backgroundDefault = j["defaults"].contains("background");
        m.keysDefault = j["defaults"].contains("keys");
    }
    if (j.contains("allow") && !readAllow(r, j["allow"], m.allow))
        return false;
    if (j.contains("effects") && !readEffects(r, j["effects"], m.settings.effects))
        return false;
    if (j.contains("items") && !readItems(r, j["items"], m.items))
        return false;
    if (j.contains("audio")) {
        const json& a = j["audio"];
        if (!a.is_array())
            return r.fail("audio", "must be a list of files");
        for (size_t i = 0; i < a.size(); ++i) {
            fs::path track;
            if (!r.fileValue(a[i], "audio[" + std::to_string(i) + "]", track))
                return false;
            // Tracks keep the order of the list; an empty list leaves m.audio empty and hasAudio
            // 0.
            m.audio.push_back(track);
        }
    }

    if (j.contains("userFolders") && !readUserFolders(r, j["userFolders"], m.userFolders))
        return false;

    // Pages: Read Me when there is a Read Me, Wallpaper when every item has a
    // thumbnail to pick it by; Options and Transitions on.
    InterfaceInfo& ui = m.interfaceInfo;
    // These derived defaults come first, so any flag that "pages" gives overrides them.
    ui.readMePage = m.readMe.empty() ? 0 : 1;
    ui.optionsPage = 1;
    ui.transitionsPage = 1;
    ui.wallpaperPage = allItemsHaveThumbnails(m) ? 1 : 0;
    if (j.contains("pages")) {
        const json& o = j["pages"];
        const std::string w = "pages";
        if (!r.object(o, w, {"readMe", "options", "transitions", "wallpaper", "largeThumbnails"}) ||
            !r.flag(o, "readMe", w, ui.readMePage) || !r.flag(o, "options", w, ui.optionsPage) ||
            !r.flag(o, "transitions", w, ui.transitionsPage) ||
            !r.flag(o, "wallpaper", w, ui.wallpaperPage) ||
            !r.flag(o, "largeThumbnails", w, ui.largeThumbnails))
            return false;
        // Only an explicit readMe page needs this check; the default above is on only when a file
        // exists.
        if (ui.readMePage && m.readMe.empty())
            return r.fail("pages.readMe", "is on but no \"readMe\" file is given");
    }
    if (j.contains("about")) {
        const json& o = j["about"];
        const std::string w = "about";
        if (!r.object(o, w, {"title", "notice", "webSite", "webSiteButton"}) ||
            !r.field(o, "title", w, ui.aboutTitle) || !r.field(o, "notice", w, ui.aboutNotice) ||
            !r.field(o, "webSite", w, ui.webSiteAddress) ||
            !r.openableLink(fieldText(ui.webSiteAddress), "about.webSite"))
            return false;
        // The button defaults to on exactly when a web address is given, and "webSiteButton" may
        // still override that.
        ui.webSiteButton = fieldText(ui.webSiteAddress).empty() ? 0 : 1;
        if (!r.flag(o, "webSiteButton", w, ui.webSiteButton))
            return false;
    }
    // Runs last so the flags reflect the final items, audio, user folders and opening.
    deriveContentFlags(m, m.content);
    return true;
}

} // namespace

// Resets the manifest to the author defaults with every option allowed. Keys the manifest leaves
// out keep these values.
void startManifest(Manifest& m, const fs::path& source) {
    m = Manifest{};
    m.source = source;
    m.settings = defaultAuthorSettings();
    std::fill(std::begin(m.allow.allowed), std::end(m.allow.allowed), 1);
}

// Any nlohmann exception thrown while reading, such as a type error from a get call, becomes an
// ordinary message under faultWhere instead of escaping.
bool readManifestDocument(const json& document, const fs::path& file, const char* faultWhere,
                          Manifest& manifest, std::string& error, bool allowOutside,
                          bool allowNetworkFolders) {
    Reader reader(file, error, allowOutside, allowNetworkFolders);
    try {
        return readManifest(reader, document, manifest);
    } catch (const json::exception& e) {
        return reader.fail(faultWhere, e.what());
    }
}

bool parseManifest(const std::string& text, const fs::path& file, Manifest& manifest,
                   std::string& error, bool allowOutside, bool allowNetworkFolders) {
    // The manifest is reset before parsing, so even a parse failure leaves it holding only the
    // defaults and the source path.
    startManifest(manifest, file);
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        // A Reader with default flags serves only to format this message with the file name.
        return Reader(file, error).fail("not valid JSON", e.what());
    }
    return readManifestDocument(j, file, "manifest", manifest, error, allowOutside,
                                allowNetworkFolders);
}

bool loadManifest(const fs::path& file, Manifest& manifest, std::string& error, bool allowOutside,
                  bool allowNetworkFolders) {
    // Opened in binary mode so the bytes reach the JSON parser unchanged on every platform.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be opened";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // bad() after copying the stream buffer catches a read failure part-way through the file.
    if (in.bad()) {
        error = file.string() + ": cannot be read";
        return false;
    }
    return parseManifest(text.str(), file, manifest, error, allowOutside, allowNetworkFolders);
}
