// kestrel-pack installer: a Windows Installer package (.msi) of one screen
// saver, built with wixl and msibuild from msitools.
#include "tools/kestrel-pack/command.h"

#include <string>
#include <vector>

namespace {

// Shown after the command name in the usage line. It is declared outside the platform branch so
// that the registration at the end of the file can use it in both builds.
constexpr const char* kUsage = "STORE [--tiller] [--arch x64|x86] [--engine-dir DIR] [--version "
                               "X.Y.Z] [--allow-outside] [--allow-network-folders] [-o NAME.msi]";

} // namespace

#ifdef _WIN32

namespace {

// On Windows the command is still registered, so that it appears in the list of commands, but it
// always refuses with exit code 1 and does no work.
int runInstaller(const PackOptions&, const std::vector<std::string>&) {
    return reportError("installer", "packages are built with wixl (msitools), which runs on "
                                    "Linux: use the Linux build of kestrel-pack");
}

} // namespace

#else

#include "engine/records/catalogue_records.h"
#include "engine/settings/settings_persistence.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "tools/kestrel-pack/installer_source.h"
#include "tools/kestrel-pack/manifest.h"
#include "tools/kestrel-pack/project_path.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <system_error>

// The process environment, handed to posix_spawnp so that wixl and msibuild see the same
// variables, PATH among them, as kestrel-pack.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// A reference longer than this is no reference: pictures are not read whole
// just to be classified.
constexpr uint32_t kLongestReference = 4096;

// The machine a Windows program is built for (PE header), or 0.
uint16_t peMachine(const fs::path& path) {
    // Any failure to open or read returns 0, which matches no machine, so callers treat a missing
    // file and a wrong file alike until they ask fs::exists.
    std::ifstream in(path, std::ios::binary);
    char dos[64] = {};
    if (!in.read(dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return 0;
    uint32_t peOffset = 0;
    // The 4-byte offset of the PE header sits at 0x3C in the DOS header.
    std::memcpy(&peOffset, dos + 0x3C, 4);
    char pe[6] = {};
    // A seek past the end makes the next read fail, and the function returns 0.
    in.seekg(peOffset);
    if (!in.read(pe, sizeof pe) || std::memcmp(pe, "PE\0\0", 4) != 0)
        return 0;
    // The machine field follows the 4-byte signature, little-endian. For example, bytes 64 86 give
    // 0x8664.
    return static_cast<uint16_t>(static_cast<uint8_t>(pe[4]) | static_cast<uint8_t>(pe[5]) << 8);
}

uint16_t machineFor(PackageArch arch) {
    // These are the standard PE machine values: 0x8664 is x86-64 and 0x014C is i386.
    return arch == PackageArch::X64 ? 0x8664 : 0x014C;
}

// The folder of the engine programs: --engine-dir, else kestrel-pack's own
// folder when it holds an engine of the right kind, else the build tree's
// win64/bin or win32/bin beside the tree kestrel-pack was built in.
fs::path engineFolder(const std::string& given, PackageArch arch) {
    // An --engine-dir is taken as given and is not checked here; the caller checks the programs
    // inside it.
    if (!given.empty())
        return given;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Without /proc/self/exe the folder is empty, so the engine is then looked for as a relative
    // name in the current folder.
    if (ec)
        return {};
    const fs::path own = self.parent_path();
    if (peMachine(own / "kestrel.scr") == machineFor(arch))
        return own;
    // For example, /b/linux/bin/kestrel-pack with x86 gives /b/win32/bin.
    return own.parent_path().parent_path() / (arch == PackageArch::X64 ? "win64" : "win32") / "bin";
}

// Runs a program with an argument vector (no shell); its exit code, or -1
// when it could not be started.
int runProgram(const std::vector<std::string>& args) {
    // The pointers refer to the strings in args, which outlive the child's start.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0], so a missing program gives -1 here.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A wait interrupted by a signal is retried; any other wait error counts as not run.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child killed by a signal also gives -1, which callers report as "cannot run".
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private folder for the package source, removed on every path.
class WorkFolder {
public:
    WorkFolder() {
        // mkdtemp replaces the six X characters in place and creates the folder for the user
        // alone.
        std::string pattern = (fs::temp_directory_path() / "kestrel-pack-XXXXXX").string();
        // On failure path_ stays empty, and the caller must check path() before using it.
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~WorkFolder() {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    // Copying is deleted so that two objects never remove the same folder.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A reference the engine refuses to play, with its path as the store holds it.
struct RefusedReference {
    std::string where; // "item 3", "the opening item"
    std::string path;
};

// The video and animation files the store's items (and opening item) refer
// to, as paths relative to the engine's folder with '\' separators; the
// references the engine refuses go to refused.
std::vector<std::string> referencedFiles(ContentStore& store, uint32_t itemCount,
                                         std::vector<RefusedReference>& refused) {
    std::vector<std::string> found;
    std::set<std::string> seen;
    // read is only called after the size check, so a missing item (size 0) or an oversized one
    // costs no read.
    auto consider = [&](const std::string& where, uint32_t size, auto read) {
        if (size == 0 || size > kLongestReference)
            return;
        std::vector<uint8_t> data;
        std::string path;
        if (!read(data))
            return;
        const ItemForm form = classifyItemData(data.data(), data.size(), &path);
        if (form == ItemForm::RefusedReference) {
            // The first byte tells which of the two prefixes the refused data starts with. The
            // path is the text after that prefix, cut at its first NUL.
            const std::string_view prefix =
                data[0] == 'w' ? kVideoReferencePrefix : kAnimationReferencePrefix;
            const std::string text(data.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                                   data.end());
            refused.push_back({where, text.substr(0, text.find('\0'))});
            return;
        }
        if (form != ItemForm::VideoReference && form != ItemForm::AnimationReference)
            return;
        // Separators become '\', the form the package installs under.
        for (char& c : path)
            if (c == '/')
                c = '\\';
        // Duplicates are found case-insensitively, as Windows names files, and the first spelling
        // is kept. For example, "Show/Intro.avi" and "show\intro.AVI" give the single entry
        // "Show\Intro.avi".
        std::string key = path;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (seen.insert(key).second)
            found.push_back(path);
    };
    // Items are numbered from 0 in messages, and the opening item comes last.
    for (uint32_t i = 0; i < itemCount; ++i)
        consider("item " + std::to_string(i), itemDataSize(store, i),
                 [&](std::vector<uint8_t>& d) { return readItemData(store, i, d); });
    consider("the opening item", openingDataSize(store),
             [&](std::vector<uint8_t>& d) { return readOpeningData(store, d); });
    return found;
}

// Only the first occurrence is removed. A repeated flag stays in args and then fails the
// single-argument check as a usage error.
bool takeFlag(std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

// "--name VALUE"; 0 absent, 1 taken, -1 without a value.
int takeValue(std::vector<std::string>& args, const std::string& name, std::string& value) {
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == name) {
            if (i + 1 >= args.size())
                return -1;
            value = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return 1;
        }
    return 0;
}

int runInstaller(const PackOptions& options, const std::vector<std::string>& argsIn) {
    // A copy is needed because the option helpers erase what they take.
    std::vector<std::string> args = argsIn;
    PackageInput in;
    std::string output, engineDir, arch = "x64";
    // Flags are removed before values, so in "-o --tiller x.msi" the flag is taken first and -o
    // then gets "x.msi".
    const bool tiller = takeFlag(args, "--tiller");
    const bool allowOutside = takeFlag(args, "--allow-outside");
    const bool allowNetwork = takeFlag(args, "--allow-network-folders");
    for (const auto& [name, value] : {std::pair<const char*, std::string*>{"-o", &output},
                                      {"--arch", &arch},
                                      {"--engine-dir", &engineDir},
                                      {"--version", &in.version}})
        if (takeValue(args, name, *value) < 0)
            return reportError(std::string("installer: ") + name, "needs a value");
    // After the options are taken, exactly the store must remain. A leftover word beginning with
    // '-' is an unknown option, which is a usage error.
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
        return usageError("installer");
    if (arch != "x64" && arch != "x86")
        return reportError("installer: --arch", "must be x64 or x86");
    in.arch = arch == "x64" ? PackageArch::X64 : PackageArch::X86;
    if (!validProductVersion(in.version))
        return reportError("installer: --version",
                           "must be MAJOR.MINOR.BUILD (at most 255.255.65535)");

    const fs::path storePath = args[0];
    ContentStore store(options.recordKey, options.keyPhrase);
    if (!store.openPath(storePath.string(), true))
        return reportError(storePath.string(), "cannot open the content store");
    // A store without the screensaver info record (size 0) is refused before its descriptors are
    // loaded.
    if (recordSize(store, records::kInfoGroup, records::kScreenSaverName) == 0)
        return reportError(storePath.string(), "not a content store (no info/screensaver)");
    LoadedContent content{};
    loadStoreDescriptors(store, content);
    in.title = fieldText(content.info.title);
    in.publisher = fieldText(content.info.publisher);
    for (const auto& [what, text] : {std::pair<const char*, const std::string*>{"title", &in.title},
                                     {"publisher", &in.publisher}}) {
        // A text that is empty or only spaces counts as empty. The title is checked before the
        // publisher, and only the first problem is reported.
        if (text->find_first_not_of(' ') == std::string::npos)
            return reportError(storePath.string(), std::string("the store's ") + what +
                                                       " is empty; a package needs one");
        if (!packageText(*text))
            return reportError(storePath.string(),
                               std::string("the store's ") + what + " \"" + *text +
                                   "\" holds characters outside printable ASCII, which wixl "
                                   "cannot put into a package");
    }
    if (titleNamesDevice(in.title))
        return reportError(storePath.string(),
                           "the store's title \"" + in.title +
                               "\" names a device such as CON, NUL or COM1: the files named "
                               "after it would be that device");
    // The base name derived from the title names every installed show file and the default output
    // file.
    in.baseName = packageFileName(in.title);
    // Folders are checked only when the store has a folder source; --allow-network-folders skips
    // the check entirely.
    if (content.hasFolderSource && !allowNetwork)
        for (const std::string& folder : content.folderSource.folders)
            if (!isLocalDefaultFolder(folder))
                return reportError(storePath.string(),
                                   "user folders: " + networkFolderProblem(folder));
    // An unusable location leaves the key empty, which later means no kestrel-setup.dll and no
    // settings removal.
    in.settingsKey = content.location.usable ? content.location.keyPath() : std::string();

    std::error_code ec;
    const fs::path storeFolder = fs::absolute(storePath, ec).parent_path();
    in.storeSource = fs::absolute(storePath, ec).string();
    // The audio file is the store's path with .mbx in place of its extension, for example
    // /s/Show.ibx gives /s/Show.mbx. Without it the package simply has no audio.
    fs::path audio = fs::absolute(storePath, ec).replace_extension(".mbx");
    if (fs::is_regular_file(audio, ec))
        in.audioSource = audio.string();
    std::vector<RefusedReference> refused;
    const std::vector<std::string> references = referencedFiles(store, content.itemCount, refused);
    // Only the first refused reference is reported.
    if (!refused.empty())
        return reportError(storePath.string(),
                           refused[0].where + " refers to \"" + refused[0].path +
                               "\": " + mediaReferenceProblem(refused[0].path, in.baseName));
    for (const std::string& ref : references) {
        std::string relative = ref;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        // The '\' separators go back to '/' to find the file on this machine.
        const fs::path source = storeFolder / relative;
        const std::string problem = mediaReferenceProblem(ref, in.baseName);
        if (!problem.empty())
            return reportError(storePath.string(), "refers to \"" + ref + "\": " + problem);
        fs::path leads;
        if (!allowOutside && !staysInsideFolder(storeFolder, source, &leads))
            return reportError(source.string(),
                               "leads to " + leads.string() + ", outside the store's folder (" +
                                   storeFolder.string() +
                                   "); give --allow-outside to take files from elsewhere");
        // A missing media file is a warning, not a failure: the package is still built and the
        // exit code is still 0.
        if (!fs::is_regular_file(source, ec)) {
            std::cerr << "kestrel-pack: installer: " << printable(source.string())
                      << ": not found beside the store; the package leaves it out\n";
            continue;
        }
        in.mediaFiles.push_back({source.string(), ref});
    }

    const fs::path engines = engineFolder(engineDir, in.arch);
    const char* kind = in.arch == PackageArch::X64 ? "64-bit" : "32-bit";
    const fs::path engine = engines / "kestrel.scr";
    // The message tells a missing engine from one built for the other architecture.
    if (peMachine(engine) != machineFor(in.arch))
        return reportError(engine.string(), fs::exists(engine, ec)
                                                ? std::string("not a ") + kind + " Windows program"
                                                : std::string("no engine here (--engine-dir)"));
    in.engineSource = fs::absolute(engine, ec).string();
    // kestrel-setup.dll is required only when there is a settings key for it to clear.
    if (!in.settingsKey.empty()) {
        const fs::path setup = engines / "kestrel-setup.dll";
        if (peMachine(setup) != machineFor(in.arch))
            return reportError(setup.string(),
                               fs::exists(setup, ec)
                                   ? std::string("not a ") + kind + " Windows library"
                                   : std::string("no kestrel-setup.dll here (it removes the "
                                                 "user's settings with REMOVESETTINGS=1)"));
        in.setupSource = fs::absolute(setup, ec).string();
    }
    if (tiller) {
        const fs::path program = engines / "tiller.exe";
        if (peMachine(program) != machineFor(in.arch))
            return reportError(program.string(),
                               fs::exists(program, ec)
                                   ? std::string("not a ") + kind + " Windows program"
                                   : std::string("no tiller.exe here"));
        in.tillerSource = fs::absolute(program, ec).string();
    }

    // The default output is TITLE-based and relative to the current folder.
    const fs::path outPath = output.empty() ? fs::path(in.baseName + ".msi") : fs::path(output);
    // From here on, every return removes the work folder along with the links and tables in it.
    WorkFolder work;
    if (work.path().empty())
        return reportError("installer", "cannot make a temporary folder");
    // wixl reads the files through links of plain names, so that no path on
    // this machine (whatever its characters) has to pass through it.
    int linkCount = 0;
    // An empty source (an optional file that is absent) stays empty and takes no number. Each
    // other source becomes "fileN" in order. For example, engine file1, store file2, then tiller
    // file3 when there is no audio.
    auto link = [&](std::string& source) {
        if (source.empty())
            return true;
        const std::string name = "file" + std::to_string(++linkCount);
        fs::create_symlink(source, work.path() / name, ec);
        source = name; // wixl finds it beside the package source
        return !ec;
    };
    // The chain stops at the first failed link, so ec still holds that failure for the message.
    bool linked = link(in.engineSource) && link(in.storeSource) && link(in.audioSource) &&
                  link(in.tillerSource) && link(in.setupSource);
    for (PackageFile& f : in.mediaFiles)
        linked = linked && link(f.source);
    if (!linked)
        return reportError(work.path().string(), "cannot link the files: " + ec.message());
    // The source is made after linking, so its definitions name the linked files, not the real
    // paths.
    const WixSource source = makeWixSource(in);
    const fs::path wxs = work.path() / "package.wxs";
    const fs::path msi = work.path() / "package.msi";
    {
        std::ofstream out(wxs, std::ios::binary);
        out << source.xml;
        if (!out.flush())
            return reportError(wxs.string(), "cannot write the package source");
    }
    // Each define is a separate argument, so values need no shell quoting.
    std::vector<std::string> wixl = {"wixl", "-a", arch, "-o", msi.string()};
    for (const auto& [name, value] : source.defines) {
        wixl.push_back("-D");
        wixl.push_back(name + "=" + value);
    }
    wixl.push_back(wxs.string());
    const int built = runProgram(wixl);
    if (built < 0)
        return reportError("installer", "cannot run wixl: install msitools (Debian: wixl)");
    if (built != 0)
        return reportError(outPath.string(),
                           "wixl failed (exit code " + std::to_string(built) + ")");
    // msibuild changes the wixl output in place: it runs each -q query and imports each -i table
    // file.
    std::vector<std::string> edit = {"msibuild", msi.string()};
    for (const std::string& query : source.tableEdits) {
        edit.push_back("-q");
        edit.push_back(query);
    }
    // Each table file is named by its entry, for example AppSearch.idt, inside the work folder.
    for (const auto& [name, text] : source.tables) {
        const fs::path table = work.path() / name;
        std::ofstream out(table, std::ios::binary);
        out << text;
        if (!out.flush())
            return reportError(table.string(), "cannot write the package table");
        edit.push_back("-i");
        edit.push_back(table.string());
    }
    const int edited = runProgram(edit);
    if (edited < 0)
        return reportError("installer", "cannot run msibuild: install msitools");
    if (edited != 0)
        return reportError(outPath.string(),
                           "msibuild failed (exit code " + std::to_string(edited) + ")");
    // Copied beside the output and then renamed over it, so that a failed
    // write leaves no half-written package and an earlier one in place.
    fs::path partial = outPath;
    partial += ".partial";
    // The package is copied rather than renamed out of the work folder, since a rename cannot
    // cross file systems and the temporary folder may lie on another one.
    fs::copy_file(msi, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(partial, outPath, ec);
    if (ec) {
        std::error_code ignored;
        // The partial file is removed, ignoring any error, so that a failed copy or rename leaves
        // only the earlier package, if there was one.
        fs::remove(partial, ignored);
        return reportError(outPath.string(), "cannot write the package: " + ec.message());
    }
    // What the package puts on the machine, so that the author sees it whole.
    const std::string system = "%SystemRoot%\\System32\\";
    // The .scr and .ibx files are always installed; the .mbx file only when audio was found.
    for (const char* extension : {".scr", ".ibx"})
        std::cout << "installs " << system << in.baseName << extension << "\n";
    if (!in.audioSource.empty())
        std::cout << "installs " << system << in.baseName << ".mbx\n";
    for (const PackageFile& f : in.mediaFiles)
        std::cout << "installs " << system << f.installPath << "\n";
    if (tiller)
        std::cout << "installs %ProgramFiles%\\Tiller\\tiller.exe\n";
    std::cout << "wrote " << outPath.string() << " (" << kind << ", " << in.baseName << ".scr"
              << (in.audioSource.empty() ? "" : ", audio")
              << (in.mediaFiles.empty()
                      ? ""
                      : ", " + std::to_string(in.mediaFiles.size()) + " media files")
              << (tiller ? ", tiller.exe" : "") << ")\n";
    return 0;
}

} // namespace

#endif

namespace {

// Registered during static initialization, identically in both builds. The last string is the
// per-option "--help" text.
const CommandRegistration kInstaller{
    {"installer", kUsage, "make a Windows Installer package (.msi) of the screen saver, with wixl",
     runInstaller,
     "  --tiller           add tiller.exe (Program Files\\Tiller)\n"
     "  --arch x64|x86     the 64-bit (default) or 32-bit package\n"
     "  --engine-dir DIR   where kestrel.scr and tiller.exe are (default: beside kestrel-pack, "
     "else the build tree)\n"
     "  --version X.Y.Z    the product version (default 1.0.0)\n"
     "  --allow-outside    take referenced files that lead outside the store's folder\n"
     "  --allow-network-folders\n"
     "                     take a store whose default folders are not drive-absolute or\n"
     "                     %VARIABLE%-rooted (shares, device and relative paths)\n"
     "  -o NAME.msi        the package (default: TITLE.msi in the current folder)\n"}};

} // namespace
