// kestrel-pack build: makes a screen saver's stores from a manifest or from a
// folder of pictures; also the descriptor summary that "list" prints.
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "tools/kestrel-pack/command.h"
#include "tools/kestrel-pack/manifest.h"

#include <cstdio>
#include <iostream>
#include <ostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

bool stdoutIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

// A file name from a title: characters that file names cannot hold become '_'.
std::string fileNameFor(const std::string& title) {
    std::string name = title;
    for (char& c : name)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ||
            static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return name.empty() ? "screensaver" : name;
}

int runBuild(const PackOptions& options, const std::vector<std::string>& args) {
    std::string manifestFile, folder, title, publisher, output, fitText;
    bool haveTitle = false, havePublisher = false, haveFit = false, allowOutside = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--quick")
            ok = value(folder);
        else if (a == "--title")
            ok = haveTitle = value(title);
        else if (a == "--publisher")
            ok = havePublisher = value(publisher);
        else if (a == "-o" || a == "--output")
            ok = value(output);
        else if (a == "--fit")
            ok = haveFit = value(fitText);
        else if (a == "--allow-outside")
            allowOutside = true;
        else if (!a.empty() && a[0] == '-')
            return reportError(a, "unknown option of build");
        else if (manifestFile.empty())
            manifestFile = a;
        else
            return reportError(a, "only one manifest can be built at a time");
        if (!ok)
            return reportError(a, "needs a value");
    }

    FitBox fit;
    if (haveFit && !parseFitBox(fitText, fit))
        return reportError("--fit", "needs WIDTHxHEIGHT, each side 16 to 65535 pixels");
    Manifest manifest;
    std::string error;
    fs::path contentPath = output;
    if (!folder.empty()) {
        if (!manifestFile.empty())
            return reportError(manifestFile, "give either a manifest or --quick FOLDER, not both");
        if (!haveTitle || !havePublisher)
            return reportError("--quick", "needs --title and --publisher");
        if (!quickManifest(folder, title, publisher, manifest, error))
            return reportError("build", error);
        if (contentPath.empty())
            contentPath = fileNameFor(title) + ".ibx";
    } else {
        if (manifestFile.empty())
            return reportError("build", "needs a manifest file or --quick FOLDER");
        if (!loadManifest(manifestFile, manifest, error, allowOutside))
            return reportError("build", error);
        if (contentPath.empty())
            contentPath = fs::path(manifestFile).replace_extension(".ibx");
    }
    if (haveFit)
        manifest.fit = fit;
    for (const std::string& skipped : manifest.passedOver)
        std::cout << "passed over " << printable(skipped) << "\n";
    fs::path audioPath = fs::path(contentPath).replace_extension(".mbx");

    const bool showProgress = stdoutIsTerminal();
    auto progress = [&](size_t done, size_t total) {
        if (showProgress)
            std::cout << "\rkestrel-pack: " << done << " / " << total << " items" << std::flush;
    };
    bool built = buildStores(manifest, contentPath, audioPath, options.recordKey, options.keyPhrase,
                             error, progress);
    if (showProgress && !manifest.items.empty())
        std::cout << "\n";
    if (!built)
        return reportError("build", error);
    std::cout << "wrote " << contentPath.string() << " (" << manifest.items.size() << " items)";
    if (!manifest.audio.empty())
        std::cout << " and " << audioPath.string() << " (" << manifest.audio.size() << " tracks)";
    std::cout << "\n";
    return 0;
}

const char* onOff(int32_t flag) {
    return flag != 0 ? "on" : "off";
}

void printDescriptorSummary(ContentStore& store, std::ostream& out) {
    if (recordSize(store, records::kInfoGroup, records::kScreenSaverName) == 0) {
        out << "descriptors: none (an audio store, or a store without info/screensaver)\n";
        return;
    }
    LoadedContent c{};
    loadStoreDescriptors(store, c);
    const ContentInfo& k = c.content;
    const InterfaceInfo& ui = c.interfaceInfo;
    out << "title: " << printable(fieldText(c.info.title)) << "\n"
        << "publisher: " << printable(fieldText(c.info.publisher)) << "\n"
        << "settings key: "
        << (c.location.usable ? printable(c.location.keyPath())
                              : std::string("(none: title or publisher unusable)"))
        << "\n"
        << "items: " << c.itemCount << "\n"
        << "content: images " << onOff(k.hasImages) << ", videos " << onOff(k.hasVideos)
        << ", animations " << onOff(k.hasAnimations) << ", audio " << onOff(k.hasAudio) << "\n"
        << "opening item: "
        << (k.openingIsImage       ? "image"
            : k.openingIsVideo     ? "video"
            : k.openingIsAnimation ? "animation"
                                   : "none")
        << "\n"
        << "pages: options " << onOff(ui.optionsPage) << ", transitions "
        << onOff(ui.transitionsPage) << ", wallpaper " << onOff(ui.wallpaperPage) << ", read me "
        << onOff(ui.readMePage) << ", banner " << onOff(c.bannerFlag) << "\n";
    int allowed = 0;
    for (int32_t flag : c.allow.allowed)
        allowed += flag != 0 ? 1 : 0;
    int named = 0, enabled = 0;
    for (const TransitionEffect& e : c.settings.effects.entries) {
        if (fieldText(e.name).empty())
            continue;
        ++named;
        enabled += e.enabled != 0 ? 1 : 0;
    }
    out << "options allowed: " << allowed << " of " << kOptionCount << "\n"
        << "effects: " << named << " named, " << enabled << " enabled\n";
}

const CommandRegistration kBuild{
    {"build",
     "MANIFEST.json [-o OUT.ibx] [--fit WxH] [--allow-outside] | --quick FOLDER --title TITLE "
     "--publisher NAME "
     "[-o OUT.ibx] [--fit WxH]",
     "make a screen saver's content store (and audio store when it has music); pictures the "
     "engine cannot show are converted, --fit reduces larger ones",
     runBuild}};
const ListSummaryRegistration kSummary{printDescriptorSummary};

} // namespace
