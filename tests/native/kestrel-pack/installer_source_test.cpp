// The package source that kestrel-pack hands to wixl, and the small text
// rules it rests on.
#include "tools/kestrel-pack/installer_source.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InstallerText, FileNamesFromTitles) {
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Ocean", "Ocean"},
        {"What? A \"Show\": 1/2", "What_ A _Show__ 1_2"},
        {"Back\\slash <x>|*", "Back_slash _x___"},
        {"  Dots...  ", "Dots"},
        {"...", "screensaver"},
        {"Kestrel's $(Test) [Show]", "Kestrel's $(Test) [Show]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(packageFileName(c.title), c.name) << c.title;
}

// Only characters 0x20 through 0x7E pass; a byte above 0x7F, a tab and DEL are each refused.
TEST(InstallerText, OnlyPrintableAsciiGoesIntoAPackage) {
    EXPECT_TRUE(packageText("Ocean & Sky [1] $(x) 'q' \"z\" ~"));
    EXPECT_FALSE(packageText("Caf\xE9"));
    EXPECT_FALSE(packageText("Tab\there"));
    EXPECT_FALSE(packageText("Del\x7F"));
}

// A version needs exactly three dot-separated decimal fields, at most 255, 255 and 65535. Missing
// or extra fields, empty fields, signs, spaces and over-long fields are refused, even when the
// value is small, as in 1.0.000001.
TEST(InstallerText, ProductVersions) {
    for (const char* good : {"1.0.0", "0.0.0", "255.255.65535", "2.10.300"})
        EXPECT_TRUE(validProductVersion(good)) << good;
    for (const char* bad : {"", "1", "1.0", "1.0.0.0", "256.0.0", "1.256.0", "1.0.65536", "1.x.0",
                            "1..0", "-1.0.0", "1.0.0 ", "1.0.000001"})
        EXPECT_FALSE(validProductVersion(bad)) << bad;
}

TEST(InstallerText, FormattedLiteralsAndCommandLineArguments) {
    // Each bracket and brace is wrapped as [\x], so MSI formatting prints [ProductName] instead of
    // resolving it.
    EXPECT_EQ(msiFormatLiteral("a[b]{c}[ProductName]"),
              "a[\\[]b[\\]][\\{]c[\\}][\\[]ProductName[\\]]");
    const struct {
        const char* text;
        const char* argument;
    } cases[] = {
        {"plain", "\"plain\""},
        {"two words", "\"two words\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"HKCU\\Software\\A", "\"HKCU\\Software\\A\""},
        {"end\\", "\"end\\\\\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsArgument(c.text), c.argument) << c.text;
    // All five XML special characters are replaced, including the apostrophe.
    EXPECT_EQ(xmlEscape("<a href=\"x\">&'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;");
}

TEST(InstallerText, NameBasedGuidsAreStableAndDistinct) {
    // The same name must always give the same GUID, and a different name a different one.
    const std::string a = nameBasedGuid("upgrade|Tidewater|Ocean");
    EXPECT_EQ(a, nameBasedGuid("upgrade|Tidewater|Ocean"));
    EXPECT_NE(a, nameBasedGuid("upgrade|Tidewater|Ocean2"));
    ASSERT_EQ(a.size(), 38u);
    EXPECT_EQ(a.front(), '{');
    EXPECT_EQ(a.back(), '}');
    // Index 15 is the first digit of the third group: the brace, 8 digits, a dash, 4 digits and a
    // dash come before it.
    EXPECT_EQ(a[15], '5'); // version 5: SHA-1 of a name
    // Hex digits come out in upper case.
    EXPECT_EQ(a.find_first_of("abcdef"), std::string::npos);
}

// The title and publisher hold characters that wixl, XML and MSI formatting treat as special. The
// two media folders differ only in case.
PackageInput sampleInput(PackageArch arch) {
    PackageInput in;
    in.arch = arch;
    in.title = "Sea $(env.HOME) [1]";
    in.publisher = "Tide <Media> & Co";
    in.baseName = packageFileName(in.title);
    in.engineSource = "file1";
    in.storeSource = "file2";
    in.mediaFiles = {{"file3", "clips\\a.avi"}, {"file4", "Clips\\deep\\b.swf"}};
    in.settingsKey = "Software\\" + in.publisher + "\\" + in.title;
    in.setupSource = "file6";
    return in;
}

TEST(InstallerSource, OutsideTextReachesWixlOnlyAsDefinitions) {
    // The title, publisher, references and file sources must not appear in the XML. As
    // definitions, wixl sees them only as values, so $(env.HOME) or < in them is never read as
    // syntax.
    const WixSource s = makeWixSource(sampleInput(PackageArch::X64));
    for (const char* text : {"Sea", "Tide", "$(env", "clips", "a.avi", "file1"})
        EXPECT_EQ(s.xml.find(text), std::string::npos) << text;
    auto defined = [&](const std::string& name) {
        for (const auto& [n, v] : s.defines)
            if (n == name)
                return v;
        return std::string("(undefined)");
    };
    EXPECT_EQ(defined("ProductName"), "Sea $(env.HOME) [1] Screen Saver");
    EXPECT_EQ(defined("Publisher"), "Tide <Media> & Co");
    EXPECT_EQ(defined("EngineName"), "Sea $(env.HOME) [1].scr");
    // The custom action reads the key from a property, which is never formatted.
    EXPECT_EQ(defined("SettingsKey"), "Software\\Tide <Media> & Co\\Sea $(env.HOME) [1]");
    EXPECT_EQ(defined("SetupSource"), "file6");
    EXPECT_NE(s.xml.find("<Property Id=\"KestrelSettingsKey\" Value=\"$(var.SettingsKey)\"/>"),
              std::string::npos);
    EXPECT_NE(s.xml.find("DllEntry=\"RemoveUserSettings\""), std::string::npos);
    EXPECT_NE(s.xml.find("REMOVE~=\"ALL\" AND REMOVESETTINGS</Custom>"), std::string::npos);
    // "clips" and "Clips" are one folder, as Windows sees them.
    EXPECT_EQ(defined("MediaFolder1"), "clips");
    EXPECT_EQ(defined("MediaFolder2"), "deep");
    EXPECT_EQ(defined("MediaFolder3"), "(undefined)");
    // Every definition the source names exists.
    for (size_t at = 0; (at = s.xml.find("$(var.", at)) != std::string::npos; ++at) {
        const std::string name = s.xml.substr(at + 6, s.xml.find(')', at) - at - 6);
        EXPECT_NE(defined(name), "(undefined)") << name;
    }
}

// Each media file is looked for before the installation, with the component
// that would own it; the launch condition names the file.
TEST(InstallerSource, MediaFilesAreNeverInstalledOverOthers) {
    PackageInput in = sampleInput(PackageArch::X64);
    // a.avi lies directly in the system folder, and b.swf two folders down inside the title's
    // folder.
    in.mediaFiles = {{"file3", "a.avi"}, {"file4", "Sea $(env.HOME) [1]\\deep\\b.swf"}};
    const WixSource s = makeWixSource(in);
    auto table = [&](const std::string& name) {
        for (const auto& [file, text] : s.tables)
            if (file == name + ".idt")
                return text;
        return std::string("(missing)");
    };
    // Signature rows carry the bare file name. DrLocator gives the folder with the title's
    // brackets escaped, at depth 0, so only that folder is searched.
    EXPECT_NE(table("Signature").find("\r\nMediaFile1\ta.avi\t"), std::string::npos);
    EXPECT_NE(table("Signature").find("\r\nMediaFile2\tb.swf\t"), std::string::npos);
    EXPECT_NE(table("DrLocator").find("\r\nMediaFile1\t\t[System64Folder]\t0\r\n"),
              std::string::npos)
        << table("DrLocator");
    EXPECT_NE(
        table("DrLocator")
            .find("\r\nMediaFile2\t\t[System64Folder]Sea $(env.HOME) [\\[]1[\\]]\\deep\\\t0\r\n"),
        std::string::npos)
        << table("DrLocator");
    // The owner GUID is the one the file's component gets, named from the architecture and the
    // lower-cased system path, so a copy installed by this same package is recognised.
    EXPECT_NE(table("CompLocator")
                  .find("\r\nMediaOwner2\t" +
                        nameBasedGuid("component|x64|system\\sea $(env.home) "
                                      "[1]\\deep\\b.swf") +
                        "\t1\r\n"),
              std::string::npos)
        << table("CompLocator");
    for (const char* row : {"MEDIAFOUND1\tMediaFile1", "MEDIAOURS1\tMediaOwner1",
                            "MEDIAFOUND2\tMediaFile2", "MEDIAOURS2\tMediaOwner2"})
        EXPECT_NE(table("AppSearch").find(row), std::string::npos) << row;
    // The launch condition passes on maintenance, when the file belongs to this package, or when
    // no file is there.
    EXPECT_NE(s.xml.find("<Condition Message=\"$(var.MediaConflict2)\">Installed OR MEDIAOURS2 OR "
                         "NOT MEDIAFOUND2</Condition>"),
              std::string::npos)
        << s.xml;
    for (const auto& [name, value] : s.defines) {
        if (name == "MediaConflict2") {
            // rfind with position 0 checks that the message begins with this text.
            EXPECT_EQ(value.rfind("[System64Folder]Sea $(env.HOME) [\\[]1[\\]]\\deep\\b.swf is "
                                  "already there",
                                  0),
                      0u)
                << value;
        }
    }
    int searches = 0;
    // Counts the table edits that add AppSearch at 50; one is expected for each of the two
    // sequences.
    for (const std::string& edit : s.tableEdits)
        searches += edit.find("VALUES ('AppSearch', 50)") != std::string::npos ? 1 : 0;
    EXPECT_EQ(searches, 2); // both sequences
}

// The show's own files are not installed over files of another package (or
// of Windows) either: the same search and condition as media files.
TEST(InstallerSource, TheShowsFilesAreNeverInstalledOverOthers) {
    PackageInput in = sampleInput(PackageArch::X86);
    in.mediaFiles.clear();
    // The .mbx file is packaged only with audio; without audioSource, ShowFile3 and its search and
    // condition must be absent.
    for (const bool audio : {false, true}) {
        in.audioSource = audio ? "file5" : "";
        const WixSource s = makeWixSource(in);
        auto table = [&](const std::string& name) {
            for (const auto& [file, text] : s.tables)
                if (file == name + ".idt")
                    return text;
            return std::string("(missing)");
        };
        const std::vector<std::string> names = {".scr", ".ibx", ".mbx"};
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const std::string file = in.baseName + names[i];
            // Files 1 and 2 (.scr and .ibx) are always expected, and file 3 (.mbx) only when audio
            // is present.
            const bool expected = i < 2 || audio;
            EXPECT_EQ(table("Signature").find("\r\nShowFile" + n + "\t" + file + "\t") !=
                          std::string::npos,
                      expected)
                << file;
            EXPECT_EQ(table("CompLocator")
                              .find("\r\nShowOwner" + n + "\t" +
                                    nameBasedGuid("component|x86|system\\sea $(env.home) [1]" +
                                                  names[i]) +
                                    "\t1\r\n") != std::string::npos,
                      expected)
                << table("CompLocator");
            EXPECT_EQ(s.xml.find("<Condition Message=\"$(var.ShowConflict" + n +
                                 ")\">Installed OR SHOWOURS" + n + " OR NOT SHOWFOUND" + n +
                                 "</Condition>") != std::string::npos,
                      expected)
                << s.xml;
        }
        // The x86 package searches SystemFolder instead of System64Folder.
        EXPECT_NE(table("DrLocator").find("\r\nShowFile1\t\t[SystemFolder]\t0\r\n"),
                  std::string::npos);
        EXPECT_NE(table("AppSearch").find("SHOWFOUND1\tShowFile1"), std::string::npos);
        EXPECT_NE(table("AppSearch").find("SHOWOURS2\tShowOwner2"), std::string::npos);
    }
}

TEST(InstallerText, OnlyMediaFilesOfTheShowGoIntoAPackage) {
    const char* base = "Sea Show";
    // References with a video or animation extension in any case are accepted at the top level or
    // in a folder named like the show, whatever its case or separator.
    for (const char* ok : {"a.avi", "b.WMV", "sea show\\c.mp4", "Sea Show/deep/d.swf",
                           "Sea Show\\e.mpeg", "x.asf", "y.mov", "z.m4v", "w.mpg"})
        EXPECT_EQ(mediaReferenceProblem(ok, base), "") << ok;
    // The refused references cover other or doubled extensions, a foreign folder, the show's name
    // with an extra letter, a parent folder, device names, a pipe and a byte outside ASCII.
    const struct {
        const char* reference;
        const char* problem;
    } refused[] = {
        {"wbem\\evil.dll", "not a video or animation file"},
        {"drivers\\etc\\hosts", "not a video or animation file"},
        {"evil.dll", "not a video or animation file"},
        {"setup.exe", "not a video or animation file"},
        {"x.sys", "not a video or animation file"},
        {"desktop.ini", "not a video or animation file"},
        {"clip", "not a video or animation file"},
        {"clip.avi.exe", "not a video or animation file"},
        {"drivers\\a.avi", "installs into the folder \"drivers\""},
        {"clips\\a.avi", "in a folder named after the show (\"Sea Show\\a.avi\")"},
        {"Sea Shows\\a.avi", "installs into the folder"},
        {"..\\a.avi", "the engine does not play it"},
        {"con.avi", "the engine does not play it"},
        {"a|b.avi", "the engine does not play it"},
        {"caf\xE9.avi", "printable ASCII"},
    };
    for (const auto& c : refused)
        EXPECT_NE(mediaReferenceProblem(c.reference, base).find(c.problem), std::string::npos)
            << c.reference << ": " << mediaReferenceProblem(c.reference, base);
}

TEST(InstallerSource, ArchitecturesAndOptionalParts) {
    const WixSource x64 = makeWixSource(sampleInput(PackageArch::X64));
    // On x64 the engine goes to System64Folder, components are marked Win64, and launch requires
    // VersionNT64; without tillerSource nothing mentions Tiller.
    EXPECT_NE(x64.xml.find("<Directory Id=\"System64Folder\">"), std::string::npos);
    EXPECT_NE(x64.xml.find("Win64=\"yes\""), std::string::npos);
    EXPECT_NE(x64.xml.find(">VersionNT64</Condition>"), std::string::npos);
    EXPECT_EQ(x64.xml.find("Tiller"), std::string::npos);

    // This x86 package has a tiller and no settings key.
    PackageInput in = sampleInput(PackageArch::X86);
    in.tillerSource = "file5";
    in.settingsKey.clear();
    const WixSource x86 = makeWixSource(in);
    EXPECT_NE(x86.xml.find("<Directory Id=\"SystemFolder\">"), std::string::npos);
    EXPECT_NE(x86.xml.find("<Directory Id=\"ProgramFilesFolder\">"), std::string::npos);
    EXPECT_EQ(x86.xml.find("Win64"), std::string::npos);
    EXPECT_NE(x86.xml.find(">NOT VersionNT64</Condition>"), std::string::npos);
    // The tiller gets a folder under the program files folder and a TillerStartup feature at level
    // 2, above the default install level of 1, so it stays off unless raised.
    EXPECT_NE(x86.xml.find("<Feature Id=\"TillerStartup\" Level=\"2\">"), std::string::npos);
    // No usable settings key: nothing to remove.
    EXPECT_EQ(x86.xml.find("CustomAction"), std::string::npos);
}

TEST(InstallerSource, TheHandOffSectionIsMappedToTheUsersRegistry) {
    // A standard user cannot write win.ini: the section the show hands links
    // through is mapped to HKEY_CURRENT_USER, in every package, and goes
    // with the screen saver.
    for (PackageArch arch : {PackageArch::X64, PackageArch::X86}) {
        // The mapping row must exist, and its component must be referenced inside the ScreenSaver
        // feature, before that feature's closing tag.
        const WixSource s = makeWixSource(sampleInput(arch));
        const std::string entry =
            "<RegistryValue Root=\"HKLM\" Key=\"Software\\Microsoft\\Windows "
            "NT\\CurrentVersion\\IniFileMapping\\win.ini\" Name=\"DataTransfer\" "
            "Type=\"string\" Value=\"USR:Software\\Halcyon Software\\DataTransfer\"";
        EXPECT_NE(s.xml.find(entry), std::string::npos);
        const size_t feature = s.xml.find("<Feature Id=\"ScreenSaver\"");
        ASSERT_NE(feature, std::string::npos);
        EXPECT_NE(s.xml.find("<ComponentRef Id=\"HandOffMapping\"/>", feature), std::string::npos);
        EXPECT_LT(s.xml.find("<ComponentRef Id=\"HandOffMapping\"/>", feature),
                  s.xml.find("</Feature>", feature));
    }
}

} // namespace
