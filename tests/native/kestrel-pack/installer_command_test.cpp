// "kestrel-pack installer" run as the built program for both architectures,
// with stand-in engine programs; the packages are read back with msiinfo.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/wave_file.h"
#include "engine/records/catalogue_records.h"
#include "engine/store/content_store.h"
#include "engine/store/record_cipher.h"
#include "engine/store/store_file.h"
#include "engine/store/store_writer.h"

#ifdef KESTREL_PACK_PATH

namespace fs = std::filesystem;

namespace {

// Wraps text in single quotes for the shell and turns each single quote into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s' and a title holding $( ) or brackets reaches the
// program unexpanded.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// True only when the shell finds the program, since command -v exits 0 just then.
bool toolPresent(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The start of a Windows program: enough for kestrel-pack to tell its kind.
void writeProgram(const fs::path& path, uint16_t machine) {
    // Sets only the DOS signature, the pointer at 0x3C to the PE header at 0x80, the PE signature
    // and the two-byte machine field after it; every other byte stays zero.
    std::vector<char> bytes(256, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = static_cast<char>(0x80);
    bytes[0x80] = 'P';
    bytes[0x81] = 'E';
    // The machine value is stored low byte first, so 0x8664 is written as 0x64 then 0x86.
    bytes[0x84] = static_cast<char>(machine & 0xFF);
    bytes[0x85] = static_cast<char>(machine >> 8);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const fs::path& path, const std::string& text) {
    // Creates missing parent folders so that nested paths such as show/pics/a.bmp can be written
    // in one call.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A 2 x 2 24-bit bitmap.
std::string tinyBmp() {
    // A 54-byte file and info header followed by 16 pixel bytes: 2 rows of 2 pixels at 3 bytes
    // each, with each 6-byte row padded to 8.
    std::string f(54 + 16, '\0');
    // Stores v little-endian at the given offset, lowest byte first.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = static_cast<char>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    // The header holds a file size of 70, a pixel data offset of 54, an info header size of 40, a
    // width and height of 2, one plane and 24 bits per pixel.
    put32(2, static_cast<uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    f[26] = 1;
    f[28] = 24;
    return f;
}

class InstallerCommandTest : public testing::Test {
protected:
    void SetUp() override {
        // When any msitools program is missing, the test fails if CI is set to any value and is
        // skipped otherwise. Either way SetUp returns before dir_ is set.
        for (const char* tool : {"wixl", "msibuild", "msiinfo"}) {
            if (toolPresent(tool))
                continue;
            if (std::getenv("CI") != nullptr)
                FAIL() << tool << " (msitools) is missing: scripts/bootstrap installs it";
            GTEST_SKIP() << tool << " (msitools) is missing";
        }
        // A random suffix keeps concurrent runs from sharing one folder.
        dir_ = fs::temp_directory_path() /
               ("kestrel-installer-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_ / "x64");
        fs::create_directories(dir_ / "x86");
        // Each architecture folder gets an engine, a tiller and a setup library with its own
        // machine code: 0x8664 for x64 and 0x014C for x86, the standard PE values.
        writeProgram(dir_ / "x64" / "kestrel.scr", 0x8664);
        writeProgram(dir_ / "x64" / "tiller.exe", 0x8664);
        writeProgram(dir_ / "x86" / "kestrel.scr", 0x014C);
        writeProgram(dir_ / "x86" / "tiller.exe", 0x014C);
        writeProgram(dir_ / "x64" / "kestrel-setup.dll", 0x8664);
        writeProgram(dir_ / "x86" / "kestrel-setup.dll", 0x014C);
        writeText(dir_ / "show" / "pics" / "a.bmp", tinyBmp());
        // The folder is named exactly as the title, so the video reference below falls inside the
        // show's own folder. The title's $( ) and brackets check that neither the shell, wixl nor
        // MSI formatting expands them.
        writeText(dir_ / "show" / "Sea $(env.HOME) [1]" / "intro.avi", "stand-in video");
        // A real (short) track: tracks are decoded when the store is built.
        const std::vector<uint8_t> track = encodeWave({8000, 1}, std::vector<int16_t>(400, 900));
        writeText(dir_ / "show" / "music" / "a.wav", std::string(track.begin(), track.end()));
        // The show has an image, a video referenced with a backslash, and an animation file that
        // does not exist; the installer reports that file but does not stop on it.
        writeText(dir_ / "show" / "show.json",
                  R"({"title": "Sea $(env.HOME) [1]", "publisher": "Tide & Co",
                      "items": [{"image": "pics/a.bmp"},
                                {"video": "Sea $(env.HOME) [1]\\intro.avi"},
                                {"animation": "missing.swf"}],
                      "audio": ["music/a.wav"]})");
        // Builds show.ibx beside the manifest. Every installer() call reads that file, so a failed
        // build stops the test here and prints the tool's output.
        ASSERT_EQ(run("build " + shellQuoted((dir_ / "show" / "show.json").string())), 0)
            << output();
    }
    void TearDown() override {
        std::error_code ec;
        // dir_ is still empty when SetUp skipped or failed before creating it, and the error_code
        // form keeps TearDown from throwing.
        if (!dir_.empty())
            fs::remove_all(dir_, ec);
    }

    int run(const std::string& args) {
        // Standard output and errors both go to output.txt, which each run overwrites, so output()
        // shows only the latest command.
        const std::string command = shellQuoted(KESTREL_PACK_PATH) + " " + args + " >" +
                                    shellQuoted((dir_ / "output.txt").string()) + " 2>&1";
        const int status = std::system(command.c_str());
        // Returns the exit code when the program ended normally, and -1 when a signal ended it,
        // which no expected code matches.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() const { return readAll(dir_ / "output.txt"); }
    static std::string readAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // One table of the package as msiinfo exports it (tab-separated rows).
    // msiinfo writes the streams of a table (the Binary table's DLL) into the
    // current folder: it runs in the test's own.
    std::string table(const fs::path& msi, const std::string& name) {
        // Each export overwrites name.idt, so the returned text belongs to this call only.
        const fs::path out = dir_ / (name + ".idt");
        const std::string command = "cd " + shellQuoted(dir_.string()) + " && msiinfo export " +
                                    shellQuoted(msi.string()) + " " + name + " >" +
                                    shellQuoted(out.string()) + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
        return readAll(out);
    }
    std::string installer(const std::string& args) {
        // Every installer call works on the store built in SetUp; args holds only the options
        // under test.
        return "installer " + shellQuoted((dir_ / "show" / "show.ibx").string()) + " " + args;
    }

    fs::path dir_;
};

TEST_F(InstallerCommandTest, BothArchitecturesHoldTheirFilesFoldersAndSwitches) {
    const struct {
        const char* arch;
        const char* system;
        const char* programs;
        const char* platform;
        const char* launch;
        const char* engineAttributes;
        const char* saverActiveAttributes; // permanent registry key path
    } cases[] = {
        {"x64", "System64Folder", "ProgramFiles64Folder", "x64;1033", "\nVersionNT64\t", "256",
         "276"},
        {"x86", "SystemFolder", "ProgramFilesFolder", "Intel;1033", "\nNOT VersionNT64\t", "0",
         "20"},
    };
    for (const auto& c : cases) {
        // Labels every failure below with the architecture being checked.
        SCOPED_TRACE(c.arch);
        const fs::path msi = dir_ / (std::string(c.arch) + ".msi");
        // Packs the show with the tiller for one architecture, taking the engine programs from the
        // matching folder.
        ASSERT_EQ(run(installer(std::string("--tiller --arch ") + c.arch + " --engine-dir " +
                                shellQuoted((dir_ / c.arch).string()) + " --version 2.1.7 -o " +
                                shellQuoted(msi.string()))),
                  0)
            << output();
        // The missing animation only warns: the run still exits 0 and the file stays out of the
        // File table.
        EXPECT_NE(output().find("/missing.swf: not found beside the store"), std::string::npos)
            << output();
        // Every path the package installs is named.
        for (const char* path : {"%SystemRoot%\\System32\\Sea $(env.HOME) [1].scr\n",
                                 "%SystemRoot%\\System32\\Sea $(env.HOME) [1].ibx\n",
                                 "%SystemRoot%\\System32\\Sea $(env.HOME) [1].mbx\n",
                                 "%SystemRoot%\\System32\\Sea $(env.HOME) [1]\\intro.avi\n",
                                 "%ProgramFiles%\\Tiller\\tiller.exe\n"})
            EXPECT_NE(output().find(std::string("installs ") + path), std::string::npos)
                << path << output();

        // Rows are tab-separated, so each name is matched between tabs; a name that only appears
        // inside a longer one cannot match.
        const std::string files = table(msi, "File");
        for (const char* name : {"\tSea $(env.HOME) [1].scr\t", "\tSea $(env.HOME) [1].ibx\t",
                                 "\tSea $(env.HOME) [1].mbx\t", "\tintro.avi\t", "\ttiller.exe\t"})
            EXPECT_NE(files.find(name), std::string::npos) << name << "\n" << files;
        EXPECT_EQ(files.find("missing.swf"), std::string::npos);

        const std::string dirs = table(msi, "Directory");
        // The system folder must hang from TARGETDIR, and the media folder from the system folder.
        // The title folder's name must end its row.
        EXPECT_NE(dirs.find(std::string(c.system) + "\tTARGETDIR"), std::string::npos) << dirs;
        EXPECT_NE(dirs.find(std::string("MediaFolder1\t") + c.system + "\t"), std::string::npos)
            << dirs;
        EXPECT_NE(dirs.find("Sea $(env.HOME) [1]\r\n"), std::string::npos) << dirs;
        // The tiller gets its own folder, Tiller, under the program files folder of the
        // architecture.
        EXPECT_NE(dirs.find(std::string("TillerFolder\t") + c.programs + "\tTiller"),
                  std::string::npos)
            << dirs;

        const std::string components = table(msi, "Component");
        // The columns run Component, ComponentId, Directory, Attributes, Condition and KeyPath.
        // The engine component sits in the system folder and carries 256, the 64-bit flag, only on
        // x64; its condition is empty and its key path is EngineFile.
        EXPECT_NE(components.find(std::string("\t") + c.system + "\t" + c.engineAttributes +
                                  "\t\tEngineFile"),
                  std::string::npos)
            << components;
        // The search is confined to the SaverActive row, from its start to the next newline, so
        // another component's attributes cannot match. Here 276 is 256 plus 16 (permanent) plus 4
        // (registry key path), and 20 is the same without the 64-bit flag.
        const size_t active = components.find("\nSaverActive\t");
        ASSERT_NE(active, std::string::npos) << components;
        EXPECT_NE(components.substr(active, components.find('\n', active + 1) - active)
                      .find(std::string("\t") + c.system + "\t" + c.saverActiveAttributes + "\t"),
                  std::string::npos)
            << components;

        const std::string registry = table(msi, "Registry");
        // Root 1 is HKEY_CURRENT_USER and 2 is HKEY_LOCAL_MACHINE. [!EngineFile] formats to the
        // engine's short path; the Run value quotes [#TillerFile], its full path, so spaces in
        // that path survive.
        EXPECT_NE(registry.find("\t1\tControl Panel\\Desktop\tSCRNSAVE.EXE\t[!EngineFile]\t"),
                  std::string::npos)
            << registry;
        EXPECT_NE(registry.find("\t2\tSoftware\\Microsoft\\Windows\\CurrentVersion\\Run\tTiller\t"
                                "\"[#TillerFile]\"\t"),
                  std::string::npos)
            << registry;

        const std::string conditions = table(msi, "Condition");
        // Each Condition row raises its feature to level 1 only when its property, SETSAVER or
        // TILLERSTARTUP, is set.
        EXPECT_NE(conditions.find("CurrentSaver\t1\tSETSAVER"), std::string::npos) << conditions;
        EXPECT_NE(conditions.find("TillerStartup\t1\tTILLERSTARTUP"), std::string::npos);
        // c.launch carries a leading newline and a trailing tab, so VersionNT64 cannot match
        // inside NOT VersionNT64.
        const std::string launch = table(msi, "LaunchCondition");
        EXPECT_NE(launch.find(c.launch), std::string::npos);
        // The video is not installed over a file that is already there.
        EXPECT_NE(launch.find("Installed OR MEDIAOURS1 OR NOT MEDIAFOUND1\t[" +
                              std::string(c.system) +
                              "]Sea $(env.HOME) [\\[]1[\\]]\\intro.avi is "
                              "already there"),
                  std::string::npos)
            << launch;
        // AppSearch sets MEDIAFOUND1 from the MediaFile1 signature. DrLocator searches the title
        // folder under the system folder to depth 0, with the title's brackets escaped so they
        // stay literal.
        EXPECT_NE(table(msi, "AppSearch").find("MEDIAFOUND1\tMediaFile1"), std::string::npos);
        EXPECT_NE(table(msi, "DrLocator")
                      .find("MediaFile1\t\t[" + std::string(c.system) +
                            "]Sea $(env.HOME) [\\[]1[\\]]\\\t0"),
                  std::string::npos)
            << table(msi, "DrLocator");
        // CompLocator sets MEDIAOURS1 from the component GUID that would own the video, so the
        // launch condition lets through a file this same package put there.
        EXPECT_NE(table(msi, "CompLocator").find("MediaOwner1\t{"), std::string::npos);
        for (const char* sequence : {"InstallExecuteSequence", "InstallUISequence"})
            EXPECT_NE(table(msi, sequence).find("AppSearch\t\t50"), std::string::npos) << sequence;
        // The settings are removed by the custom action of kestrel-setup.dll.
        EXPECT_NE(
            table(msi, "CustomAction").find("RemoveSettings\t65\tSetupActions\tRemoveUserSettings"),
            std::string::npos)
            << table(msi, "CustomAction");
        // Custom action type 65 is 1 (a library stored in the Binary table) plus 64 (return code
        // ignored). Its source, SetupActions, must therefore exist as a Binary row.
        EXPECT_NE(table(msi, "Binary").find("SetupActions\t"), std::string::npos);

        // The properties must keep the title's $( ) and brackets and the publisher's ampersand
        // verbatim; the settings key row ends at the \r of its line.
        const std::string properties = table(msi, "Property");
        EXPECT_NE(properties.find("ProductName\tSea $(env.HOME) [1] Screen Saver"),
                  std::string::npos)
            << properties;
        EXPECT_NE(properties.find("ProductVersion\t2.1.7"), std::string::npos);
        EXPECT_NE(properties.find("Manufacturer\tTide & Co"), std::string::npos);
        EXPECT_NE(properties.find("KestrelSettingsKey\tSoftware\\Tide & Co\\Sea $(env.HOME) [1]\r"),
                  std::string::npos)
            << properties;
        // The Template summary property names the platform and then language 1033. In the Upgrade
        // row, 513 holds the 512 maximum-inclusive bit plus 1, so a package of the same 2.1.7 is
        // found as an upgrade.
        EXPECT_NE(table(msi, "_SummaryInformation").find(c.platform), std::string::npos);
        // Same-version packages upgrade each other (maximum version inclusive).
        EXPECT_NE(table(msi, "Upgrade").find("\t2.1.7\t\t513\t\tWIX_UPGRADE_DETECTED"),
                  std::string::npos);
    }
}

TEST_F(InstallerCommandTest, TheUpgradeCodeFollowsTitleAndPublisherOnly) {
    // Both packages take the x64 engines.
    const std::string engines = " --engine-dir " + shellQuoted((dir_ / "x64").string());
    const fs::path a = dir_ / "a.msi";
    const fs::path b = dir_ / "b.msi";
    ASSERT_EQ(run(installer(engines + " -o " + shellQuoted(a.string()))), 0) << output();
    // b differs from a in the tiller and the version, yet its UpgradeCode must come out the same.
    ASSERT_EQ(run(installer(engines + " --tiller --version 3.0.0 -o " + shellQuoted(b.string()))),
              0)
        << output();
    auto upgradeCode = [&](const fs::path& msi) {
        const std::string p = table(msi, "Property");
        const size_t at = p.find("UpgradeCode\t");
        // "UpgradeCode\t" is 12 characters and a braced GUID is 38, so substr takes exactly the
        // value. A missing row gives an empty string, which the size check then catches.
        return at == std::string::npos ? std::string() : p.substr(at + 12, 38);
    };
    EXPECT_EQ(upgradeCode(a).size(), 38u);
    EXPECT_EQ(upgradeCode(a), upgradeCode(b));
}

// A copy of the store at from with the record group/name replaced.
void withRecord(const fs::path& from, const fs::path& to, const std::string& recordGroup,
                const std::string& recordName, const std::vector<uint8_t>& data) {
    // Copies every entry in store order and replaces only the one whose group and name both match.
    // Entries of size zero are added without a read.
    ContentStore in;
    ASSERT_TRUE(in.openPath(from.string(), true));
    // The copy is written with the default record key and phrase.
    StoreWriter out{std::string(defaultRecordKey()), std::string(defaultKeyPhrase())};
    for (uint32_t i = 0; i < storeEntryCount(in.handle()); ++i) {
        const StoreDirectoryEntry* e = storeEntryAt(in.handle(), i);
        const std::string group = fieldText(e->group);
        const std::string name = fieldText(e->name);
        std::vector<uint8_t> bytes(e->size);
        if (group == recordGroup && name == recordName) {
            bytes = data;
        } else if (e->size > 0) {
            ASSERT_TRUE(in.readRecord(group.c_str(), name.c_str(), bytes.data(), e->size));
        }
        ASSERT_TRUE(out.add(group, name, std::move(bytes)));
    }
    std::string error;
    // When write fails, error receives the writer's message, which is shown with the failure.
    ASSERT_TRUE(out.write(to.string(), &error)) << error;
}

// A copy of the store at from with the data of item 1 (the video) replaced.
void withItemData(const fs::path& from, const fs::path& to, const std::string& data) {
    // The replacement is the reference text exactly as given, such as wmpref:con.avi, with no
    // terminator added.
    withRecord(from, to, "100", "1", std::vector<uint8_t>(data.begin(), data.end()));
}

// A store whose references name system files, other folders, names the
// package would carry as two, or devices, with such files beside it, is
// refused, the reference named.
TEST_F(InstallerCommandTest, RefusesHostileReferences) {
    const fs::path show = dir_ / "show";
    // The referenced files really exist beside the store, so each refusal below comes from the
    // reference rules and not from a missing file.
    for (const char* file : {"wbem/evil.dll", "drivers/etc/hosts", "clips/intro.avi", "con.avi",
                             "evil.exe", "desktop.ini", "Sea $(env.HOME) [1]/setup.exe"})
        writeText(show / file, "planted");
    // The cases cover extensions other than video and animation, folders other than the one named
    // after the title, a short name joined by a pipe, device names and a parent folder. Each one
    // must produce its own message.
    const struct {
        std::string data;
        std::string message;
    } cases[] = {
        {"wmpref:wbem\\evil.dll", "\"wbem\\evil.dll\": not a video or animation file"},
        {"wmpref:drivers\\etc\\hosts", "\"drivers\\etc\\hosts\": not a video or animation file"},
        {"flashref:evil.exe", "\"evil.exe\": not a video or animation file"},
        {"flashref:desktop.ini", "\"desktop.ini\": not a video or animation file"},
        {"wmpref:Sea $(env.HOME) [1]\\setup.exe", "setup.exe\": not a video or animation file"},
        {"wmpref:clips\\intro.avi", "\"clips\\intro.avi\": installs into the folder \"clips\""},
        {"wmpref:SEA~1.AVI|Sea $(env.HOME) [1]\\intro.avi",
         "item 1 refers to \"SEA~1.AVI|Sea $(env.HOME) [1]\\intro.avi\": the engine does not "
         "play it"},
        {"wmpref:con.avi", "item 1 refers to \"con.avi\": the engine does not play it"},
        {"flashref:Sea $(env.HOME) [1]\\NUL.swf", "\"Sea $(env.HOME) [1]\\NUL.swf\": the engine"},
        {"wmpref:..\\show\\x.avi", "\"..\\show\\x.avi\": the engine does not play it"},
    };
    const std::string x64 = " --engine-dir " + shellQuoted((dir_ / "x64").string());
    const fs::path msi = dir_ / "hostile.msi";
    for (const auto& c : cases) {
        // Each case rewrites hostile.ibx from the store built in SetUp, so the cases do not build
        // on one another.
        withItemData(show / "show.ibx", show / "hostile.ibx", c.data);
        // A refused reference ends the run with exit code 1, not with a crash or any other failure
        // code.
        EXPECT_EQ(run("installer " + shellQuoted((show / "hostile.ibx").string()) + x64 + " -o " +
                      shellQuoted(msi.string())),
                  1)
            << c.data;
        EXPECT_NE(output().find(c.message), std::string::npos) << c.data << "\n" << output();
        // A refused reference must leave no package at all, not even a partial one.
        EXPECT_FALSE(fs::exists(msi)) << c.data;
    }

    // A link beside the store that leads elsewhere is not packed, unless asked.
    writeText(dir_ / "secret.avi", "the author's own");
    // The link lies inside the title folder but resolves to a file outside the show's folder.
    fs::create_symlink(dir_ / "secret.avi", show / "Sea $(env.HOME) [1]" / "link.avi");
    withItemData(show / "show.ibx", show / "hostile.ibx", "wmpref:Sea $(env.HOME) [1]\\link.avi");
    const std::string args = "installer " + shellQuoted((show / "hostile.ibx").string()) + x64 +
                             " -o " + shellQuoted(msi.string());
    EXPECT_EQ(run(args), 1);
    // The message names the link and the full path it resolves to.
    EXPECT_NE(output().find("link.avi: leads to " + (dir_ / "secret.avi").string() +
                            ", outside the store's folder"),
              std::string::npos)
        << output();
    EXPECT_FALSE(fs::exists(msi));
    // With --allow-outside the linked file is packed and the same run succeeds.
    EXPECT_EQ(run(args + " --allow-outside"), 0) << output();
    EXPECT_TRUE(fs::exists(msi));
}

// A store's title that names a device would give device file names, and
// default folders on another machine would connect every show there.
TEST_F(InstallerCommandTest, RefusesDeviceTitlesAndNetworkDefaultFolders) {
    const fs::path show = dir_ / "show";
    const std::string x64 = " --engine-dir " + shellQuoted((dir_ / "x64").string());
    const fs::path msi = dir_ / "refused.msi";
    // Device names are refused whatever their case, extension or trailing spaces: com1, Nul.scr
    // and LPT3 followed by a space all fail.
    for (const char* title : {"CON", "com1", "Nul.scr", "LPT3 "}) {
        // The whole info record is replaced by a value-initialised ScreenSaverInfo holding only
        // the title and publisher, copied byte for byte into the store.
        ScreenSaverInfo info{};
        setFieldText(info.title, title);
        setFieldText(info.publisher, "Tide & Co");
        std::vector<uint8_t> bytes(sizeof info);
        std::memcpy(bytes.data(), &info, sizeof info);
        withRecord(show / "show.ibx", show / "device.ibx", records::kInfoGroup,
                   records::kScreenSaverName, bytes);
        EXPECT_EQ(run("installer " + shellQuoted((show / "device.ibx").string()) + x64 + " -o " +
                      shellQuoted(msi.string())),
                  1)
            << title;
        // The message names a device, so the title's problem is reported rather than a later file
        // failure.
        EXPECT_NE(output().find("names a device such as CON"), std::string::npos) << title << "\n"
                                                                                  << output();
        EXPECT_FALSE(fs::exists(msi)) << title;
    }

    // A path that starts with two backslashes points to a share on another machine.
    writeText(dir_ / "share" / "show.json",
              R"({"title": "Share", "publisher": "Tide & Co",
                  "userFolders": {"folders": ["%USERPROFILE%\\Pictures", "\\\\host\\photos"]}})");
    const std::string manifest = shellQuoted((dir_ / "share" / "show.json").string());
    // build needs --allow-network-folders to accept the share at all; the installer checks again
    // and needs the same option.
    ASSERT_EQ(run("build --allow-network-folders " + manifest), 0) << output();
    const std::string args = "installer " + shellQuoted((dir_ / "share" / "show.ibx").string()) +
                             x64 + " -o " + shellQuoted(msi.string());
    EXPECT_EQ(run(args), 1);
    EXPECT_NE(output().find("user folders: \"\\\\host\\photos\" is not a folder of the user's "
                            "machine"),
              std::string::npos)
        << output();
    EXPECT_FALSE(fs::exists(msi));
    EXPECT_EQ(run(args + " --allow-network-folders"), 0) << output();
    EXPECT_TRUE(fs::exists(msi));
}

TEST_F(InstallerCommandTest, RefusesWhatWouldMakeABrokenPackage) {
    const std::string x64 = " --engine-dir " + shellQuoted((dir_ / "x64").string());
    const std::string x86 = " --engine-dir " + shellQuoted((dir_ / "x86").string());
    writeProgram(dir_ / "x64" / "tiller32.exe", 0x014C);
    fs::create_directories(dir_ / "mixed");
    // The mixed folder pairs a 32-bit engine with a 64-bit setup library, so for x86 only the
    // library is wrong and must be named.
    writeProgram(dir_ / "mixed" / "kestrel.scr", 0x014C);
    writeProgram(dir_ / "mixed" / "kestrel-setup.dll", 0x8664);
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        {installer("--arch x64" + x86), "not a 64-bit Windows program"},
        {installer("--arch x86" + x64), "not a 32-bit Windows program"},
        {installer("--engine-dir " + shellQuoted((dir_ / "none").string())), "no engine here"},
        {installer("--arch x86 --engine-dir " + shellQuoted((dir_ / "mixed").string())),
         "kestrel-setup.dll: not a 32-bit Windows library"},
        {installer("--arch arm" + x64), "must be x64 or x86"},
        {installer("--version 1.2" + x64), "must be MAJOR.MINOR.BUILD"},
        {installer("-o"), "needs a value"},
        {"installer " + shellQuoted((dir_ / "show" / "show.json").string()) + x64,
         "cannot open the content store"},
        {"installer " + shellQuoted((dir_ / "show" / "show.mbx").string()) + x64,
         "not a content store"},
    };
    for (const auto& c : cases) {
        // Each case must end with a nonzero exit code and name its problem in the output.
        EXPECT_NE(run(c.args), 0) << c.args;
        EXPECT_NE(output().find(c.message), std::string::npos) << c.args << "\n" << output();
    }
    // No failing run may leave a package under the title's name in the working folder.
    EXPECT_FALSE(fs::exists("Sea $(env.HOME) [1].msi"));

    // A title outside ASCII cannot be carried by wixl: said, not mangled.
    writeText(dir_ / "cafe" / "pics" / "a.bmp", tinyBmp());
    // The title holds bytes above 0x7F, which build accepts but wixl cannot carry, so the
    // installer must refuse it by name.
    ASSERT_EQ(run("build --quick " + shellQuoted((dir_ / "cafe" / "pics").string()) +
                  " --title 'Caf\xC3\xA9' --publisher P -o " +
                  shellQuoted((dir_ / "cafe" / "cafe.ibx").string())),
              0)
        << output();
    EXPECT_NE(run("installer " + shellQuoted((dir_ / "cafe" / "cafe.ibx").string()) + x64), 0);
    EXPECT_NE(output().find("outside printable ASCII"), std::string::npos) << output();
}

} // namespace

#endif
