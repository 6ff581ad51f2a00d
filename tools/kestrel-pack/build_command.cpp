// kestrel-pack build: makes a screen saver's stores from a manifest or from a
// folder of pictures; also the descriptor summary that "list" prints.
#include "engine/settings/option_table.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "tools/kestrel-pack/command.h"
#include "tools/kestrel-pack/manifest.h"
#include "tools/kestrel-pack/project_path.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <ostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Decides once, at construction of the progress line, whether it redraws in place; a piped or
// redirected stdout gets the plain-line mode instead.
bool stdoutIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

// One line that counts the items, names the current one and estimates the
// time left: rewritten in place on a terminal; on other outputs a plain line
// now and then, so that a log shows the build moving.
class ProgressLine {
public:
    // start_ is the base of every time-left estimate, so the object should be made just before the
    // work it reports on begins.
    explicit ProgressLine(bool terminal) : terminal_(terminal), start_(Clock::now()) {}

    // A zero total returns before anything is drawn, which also keeps timeLeft and the tenth
    // computation below from dividing by zero.
    void update(size_t done, size_t total, const std::string& current) {
        if (total == 0)
            return;
        const auto now = Clock::now();
        if (terminal_) {
            // At most ten redraws a second, and always the last.
            if (done != total && now - lastDraw_ < std::chrono::milliseconds(100))
                return;
            // The 100 ms throttle is measured from the last draw, not the last call; a final call
            // with done == total always draws.
            lastDraw_ = now;
            // Example of a drawn line: "12 / 400  0:41 left  holiday/beach.jpg".
            std::string line = std::to_string(done) + " / " + std::to_string(total) + "  " +
                               timeLeft(done, total, now) + "  " + printable(current);
            // A longer line keeps kWidth - 3 characters plus "...", exactly 79 wide, so the
            // padding below is empty; a shorter one is padded with spaces to 79 so nothing of a
            // longer previous line stays visible after the carriage return.
            if (line.size() > kWidth)
                line = line.substr(0, kWidth - 3) + "...";
            std::cout << "\r" << line << std::string(kWidth - line.size(), ' ') << std::flush;
            // Tells finish() that a partial line is on screen and must be blanked.
            drawn_ = true;
            return;
        }
        // Plain lines for large builds: every tenth of the way.
        if (total < kPlainFrom)
            return;
        // Example: done 37 of 120 gives 370 / 120 = 3, so one line is printed when the count first
        // enters each new tenth; tenth 0 matches the initial lastTenth_ and is never printed, nor
        // is the final call, since the caller's own report follows.
        const size_t tenth = done * 10 / total;
        if (tenth == lastTenth_ || done == total)
            return;
        lastTenth_ = tenth;
        std::cout << "kestrel-pack: " << done << " / " << total << " done, "
                  << timeLeft(done, total, now) << "\n"
                  << std::flush;
    }

    // Blanks the in-place line and returns to column 0 so later output starts clean; in plain mode
    // nothing was drawn and nothing is printed. drawn_ is reset, so a second call prints nothing.
    void finish() {
        if (drawn_)
            std::cout << "\r" << std::string(kWidth, ' ') << "\r" << std::flush;
        drawn_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    // Every in-place line is padded or cut to this width.
    static constexpr size_t kWidth = 79;
    // Builds of fewer than 50 items print no plain progress lines at all.
    static constexpr size_t kPlainFrom = 50;

    // Linear estimate: average seconds per finished item times items still to do. Example: 30 s
    // elapsed with 20 of 120 done gives 1.5 s × 100 = 150 s, printed "2:30 left"; before the first
    // item or the first second it prints "--:-- left".
    std::string timeLeft(size_t done, size_t total, Clock::time_point now) const {
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (done == 0 || elapsed < 1.0)
            return "--:-- left";
        // The cast truncates to whole seconds.
        const auto left = static_cast<long>(elapsed / static_cast<double>(done) *
                                            static_cast<double>(total - done));
        char text[32];
        // Minutes are not folded into hours, so two hours shows as "120:00 left".
        std::snprintf(text, sizeof text, "%ld:%02ld left", left / 60, left % 60);
        return text;
    }

    bool terminal_;
    Clock::time_point start_;
    Clock::time_point lastDraw_{};
    size_t lastTenth_ = 0;
    bool drawn_ = false;
};

// "412 pictures packed, 37 files passed over: 30 not pictures, 5 damaged, 2 too large"
std::string summaryLine(size_t pictures, const std::vector<PassedOver>& passedOver) {
    // Singular only for exactly one; zero prints "0 pictures packed".
    std::string line =
        std::to_string(pictures) + (pictures == 1 ? " picture" : " pictures") + " packed";
    if (passedOver.empty())
        return line;
    // A std::map keyed by kind iterates in the kinds' order, which the stable sort below keeps for
    // equal counts.
    std::map<PassOverKind, size_t> counts;
    for (const PassedOver& p : passedOver)
        ++counts[p.kind];
    line += ", " + std::to_string(passedOver.size()) +
            (passedOver.size() == 1 ? " file" : " files") + " passed over:";
    // Largest counts first; equal counts in the order of the kinds.
    std::vector<std::pair<PassOverKind, size_t>> order(counts.begin(), counts.end());
    // Descending by count; stable_sort keeps ties in map order, so 5 damaged and 5 too large stay
    // in the order of their kinds.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    // The first entry follows the colon after a space, later ones after ", ".
    for (size_t i = 0; i < order.size(); ++i)
        line += std::string(i == 0 ? " " : ", ") + std::to_string(order[i].second) + " " +
                passOverKindName(order[i].first);
    return line;
}

// Exact, case-sensitive match against the four names; on failure source is left untouched and the
// caller reports the usage error.
bool parseCaptions(const std::string& text, CaptionSource& source) {
    static const std::pair<const char*, CaptionSource> kNames[] = {
        {"none", CaptionSource::None},
        {"file", CaptionSource::File},
        {"folder", CaptionSource::Folder},
        {"date", CaptionSource::Date}};
    for (const auto& [name, value] : kNames)
        if (text == name) {
            source = value;
            return true;
        }
    return false;
}

// Parses all arguments in one pass, validates them, makes the manifest either from a folder
// (--quick) or from a manifest file, builds the content and audio stores and reports what was
// written. Returns 0 on success, otherwise whatever usageError or reportError returns.
int runBuild(const PackOptions& options, const std::vector<std::string>& args) {
    std::string manifestFile, folder, title, publisher, output, fitText, jobsText, captionsText;
    bool haveTitle = false, havePublisher = false, haveFit = false, haveJobs = false;
    bool haveCaptions = false, allowOutside = false, allowNetworkFolders = false;
    QuickOptions quick;
    // Set by any quick-only option, so that a manifest build can reject it after parsing.
    bool quickOnly = false; // an option that only a quick build takes
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument as the option's value; returns false when the option is last,
        // which becomes "needs a value" below.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        bool ok = true;
        // The chained assignments set each have* flag only when a value was read; a repeated
        // option overwrites its earlier value, so the last one wins.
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
        else if (a == "--jobs")
            ok = haveJobs = value(jobsText);
        else if (a == "--captions")
            ok = quickOnly = haveCaptions = value(captionsText);
        else if (a == "--no-recurse" || a == "--raw-too" || a == "--strict") {
            quickOnly = true;
            // These flags only ever move away from their defaults, so their order on the command
            // line does not matter.
            quick.recurse = quick.recurse && a != "--no-recurse";
            quick.rawToo = quick.rawToo || a == "--raw-too";
            quick.strict = quick.strict || a == "--strict";
        } else if (a == "--allow-outside")
            allowOutside = true;
        else if (a == "--allow-network-folders")
            allowNetworkFolders = true;
        else if (a == "--allow-rare-raw")
            allowRareRawFormats(true);
        else if (!a.empty() && a[0] == '-')
            return usageError("build", a + ": unknown option");
        else if (manifestFile.empty())
            manifestFile = a;
        else
            return usageError("build", a + ": only one manifest can be built at a time");
        // Reached for every argument; only options that take a value can leave ok false.
        if (!ok)
            return usageError("build", a + ": needs a value");
    }

    FitBox fit;
    if (haveFit && !parseFitBox(fitText, fit))
        return usageError("build", "--fit: needs WIDTHxHEIGHT, each side 16 to 65535 pixels");
    // Zero is handed to buildStores as "one worker per core", matching the help text.
    unsigned jobs = 0; // one per core
    if (haveJobs) {
        // The three-digit cap comes before std::stoul, so huge input never reaches it, and the
        // digit check excludes signs and spaces; "0" fails the lower bound and "300" the upper.
        if (jobsText.empty() || jobsText.size() > 3 ||
            jobsText.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(jobsText) < 1 || std::stoul(jobsText) > 256)
            return usageError("build", "--jobs: needs a number of workers from 1 to 256");
        jobs = static_cast<unsigned>(std::stoul(jobsText));
    }
    if (haveCaptions) {
        if (!parseCaptions(captionsText, quick.captions))
            return usageError("build", "--captions: must be none, file, folder or date");
        // "none" turns caption display off and any other source turns it on; without --captions
        // the quick defaults stand.
        quick.showCaptions = quick.captions != CaptionSource::None;
    }
    Manifest manifest;
    std::string error;
    // An explicit -o wins in both modes; the defaults below only fill an empty path.
    fs::path contentPath = output;
    if (!folder.empty()) {
        if (!manifestFile.empty())
            return usageError("build", manifestFile +
                                           ": give either a manifest or --quick FOLDER, not both");
        if (!haveTitle || !havePublisher)
            return usageError("build", "--quick: needs --title and --publisher");
        if (!quickManifest(folder, title, publisher, manifest, error, quick))
            return reportError("build", error);
        // The quick-build default is derived from the title and placed in the current directory.
        if (contentPath.empty())
            contentPath = packageFileName(title) + ".ibx";
    } else {
        if (manifestFile.empty())
            return usageError("build", "needs a manifest file or --quick FOLDER");
        if (quickOnly)
            return usageError("build", "--captions, --no-recurse, --raw-too and --strict are "
                                       "options of --quick");
        if (!loadManifest(manifestFile, manifest, error, allowOutside, allowNetworkFolders))
            return reportError("build", error);
        // Example: shows/beach.json gives shows/beach.ibx.
        if (contentPath.empty())
            contentPath = fs::path(manifestFile).replace_extension(".ibx");
    }
    // --fit overrides any fit that came from the manifest or the quick scan.
    if (haveFit)
        manifest.fit = fit;
    // Derived after -o is applied, so the audio store always sits beside the content store:
    // out/show.ibx gives out/show.mbx.
    fs::path audioPath = fs::path(contentPath).replace_extension(".mbx");

    ProgressLine progressLine(stdoutIsTerminal());
    auto progress = [&](size_t done, size_t total, const std::string& current) {
        progressLine.update(done, total, current);
    };
    BuildOutcome outcome;
    bool built = buildStores(manifest, contentPath, audioPath, options.recordKey, options.keyPhrase,
                             error, progress, &outcome, jobs);
    // Called before any other output so that the passed-over lines do not land on a half-drawn
    // progress line.
    progressLine.finish();
    // Quick builds merge files rejected while scanning (manifest.passedOver) with those rejected
    // while converting (outcome.passedOver); the list is printed even when the build failed, the
    // summary only when it succeeded.
    if (manifest.quick) {
        // Every file left out, in path order, with its reason; then the count.
        std::vector<PassedOver> passedOver = manifest.passedOver;
        passedOver.insert(passedOver.end(), outcome.passedOver.begin(), outcome.passedOver.end());
        std::stable_sort(passedOver.begin(), passedOver.end(),
                         [](const PassedOver& x, const PassedOver& y) {
                             return naturalPathLess(x.name, y.name);
                         });
        for (const PassedOver& skipped : passedOver)
            std::cout << "passed over " << printable(skipped.text()) << "\n";
        if (built)
            std::cout << summaryLine(outcome.pictures, passedOver) << "\n";
        std::cout << std::flush;
    }
    if (!built)
        return reportError("build", error);
    // For quick builds the count is the pictures actually packed, since pictures that did not
    // convert are passed over; manifest builds report the manifest's item count.
    const size_t items = manifest.quick ? outcome.pictures : manifest.items.size();
    std::cout << "wrote " << contentPath.string() << " (" << items << " items)";
    if (!manifest.audio.empty())
        std::cout << " and " << audioPath.string() << " (" << manifest.audio.size() << " tracks)";
    std::cout << "\n";
    return 0;
}

const char* onOff(int32_t flag) {
    return flag != 0 ? "on" : "off";
}

// A store whose screen-saver descriptor record is empty or absent gets one line and nothing else,
// so audio stores print no descriptor fields.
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
    // Counts the options whose allow flag is nonzero, reported against kOptionCount.
    int allowed = 0;
    for (int32_t flag : c.allow.allowed)
        allowed += flag != 0 ? 1 : 0;
    int named = 0, enabled = 0;
    // Entries with an empty name are skipped entirely; enabled counts only among named entries.
    for (const TransitionEffect& e : c.settings.effects.entries) {
        if (fieldText(e.name).empty())
            continue;
        ++named;
        enabled += e.enabled != 0 ? 1 : 0;
    }
    // The stored monitors value is shown only when its record holds exactly one int32_t; the value
    // indexes the option's choice texts.
    const bool monitorsSet =
        recordSize(store, records::kSettingsGroup, kMonitorsRecordName) == sizeof(int32_t);
    out << "monitors: "
        << (monitorsSet
                ? std::string(optionDef(OptionId::GeneralMonitors)
                                  .choices[storedOptionValue(c.settings, OptionId::GeneralMonitors)]
                                  .text)
                : std::string("(engine's default)"))
        << "\n";
    out << "options allowed: " << allowed << " of " << kOptionCount << "\n"
        << "effects: " << named << " named, " << enabled << " enabled\n";
    // Only stores that carry a folder source list their user folders, one per line.
    if (c.hasFolderSource) {
        out << "user folders: " << c.folderSource.folders.size()
            << (c.folderSource.includeSubfolders ? ", with sub-folders" : ", without sub-folders")
            << "\n";
        for (const std::string& folder : c.folderSource.folders)
            out << "  " << printable(folder) << "\n";
    }
}

// Registers "build" with its usage lines, one-line description, handler and option help.
const CommandRegistration kBuild{
    {"build",
     "MANIFEST.json [-o OUT.ibx] [--fit WxH] [--jobs N] [--allow-outside]\n"
     "                          [--allow-network-folders] [--allow-rare-raw]\n"
     "       kestrel-pack build --quick FOLDER --title TITLE --publisher NAME [-o OUT.ibx] "
     "[--fit WxH] [--jobs N]\n"
     "                          [--allow-rare-raw]\n"
     "                          [--captions none|file|folder|date] [--no-recurse] [--raw-too] "
     "[--strict]",
     "make a screen saver's content store (and audio store when it has music); pictures the "
     "engine cannot show are converted, --fit reduces larger ones",
     runBuild,
     "  -o, --output OUT.ibx  the content store (default: the manifest's name, or TITLE.ibx)\n"
     "  --fit WxH          reduce larger pictures to fit W x H pixels (e.g. 1920x1080)\n"
     "  --jobs N           convert pictures on N threads (default: one per core)\n"
     "  --allow-outside    take files a manifest names that lead outside its folder\n"
     "  --allow-network-folders\n"
     "                     take userFolders defaults that are not drive-absolute or\n"
     "                     %VARIABLE%-rooted (shares, device and relative paths)\n"
     "  --quick FOLDER     take the pictures of FOLDER and its sub-folders (needs --title\n"
     "                     and --publisher); files that are not pictures or do not convert\n"
     "                     are passed over with their reason\n"
     "  --title TITLE      the screen saver's name (quick builds)\n"
     "  --publisher NAME   its publisher (quick builds)\n"
     "  --captions SOURCE  captions from the file name (file, the default; shown only once\n"
     "                     the user picks a place), the folder's name (folder), the date\n"
     "                     taken (date), or none\n"
     "  --no-recurse       only the pictures of FOLDER itself, not of its sub-folders\n"
     "  --raw-too          take camera RAW files even beside a JPEG of the same name\n"
     "  --allow-rare-raw   also hand rare camera RAW formats to LibRaw: Sigma X3F and files\n"
     "                     without a common RAW header (.raw, .bay, .ptx, ...), whose\n"
     "                     parsers are the most attacked\n"
     "  --strict           stop at the first picture that does not convert\n"}};
// Hooks printDescriptorSummary into the "list" command's output.
const ListSummaryRegistration kSummary{printDescriptorSummary};

} // namespace
