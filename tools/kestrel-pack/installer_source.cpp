#include "tools/kestrel-pack/installer_source.h"

#include "engine/records/catalogue_records.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace {

// Our namespace for name-based identifiers; it must never change, or new
// packages would stop upgrading the ones already installed.
constexpr const char* kGuidNamespace = "6f1c9e52-3b7d-4a08-9d61-2c5e7f40b1a3";

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const char* archName(PackageArch arch) {
    return arch == PackageArch::X64 ? "x64" : "x86";
}

// The attribute text that names a definition.
std::string var(const std::string& name) {
    return "$(var." + name + ")";
}

// Component identifiers follow the installed path, so two packages that put
// the same file in the same place share its component and Windows Installer
// keeps the file until the last of them is removed.
std::string componentGuid(PackageArch arch, std::string_view what) {
    return nameBasedGuid(std::string("component|") + archName(arch) + "|" + lower(what));
}

class SourceWriter {
public:
    explicit SourceWriter(const PackageInput& in) : in_(in) {}

    WixSource write() {
        const bool x64 = in_.arch == PackageArch::X64;
        const std::string win64 = x64 ? " Win64=\"yes\"" : "";
        const std::string systemDir = x64 ? "System64Folder" : "SystemFolder";
        const std::string programDir = x64 ? "ProgramFiles64Folder" : "ProgramFilesFolder";
        define("ProductName", in_.title + " Screen Saver");
        define("Publisher", in_.publisher);
        const std::string upgrade = nameBasedGuid("upgrade|" + in_.publisher + "|" + in_.title);

        x_ << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           << "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
           << "  <Product Id=\"*\" Name=\"" << var("ProductName")
           << "\" Language=\"1033\" Codepage=\"1252\" Version=\"" << xmlEscape(in_.version)
           << "\" Manufacturer=\"" << var("Publisher") << "\" UpgradeCode=\"" << upgrade << "\">\n"
           << "    <Package InstallerVersion=\"200\" Compressed=\"yes\" "
              "InstallScope=\"perMachine\" Description=\""
           << var("ProductName") << "\" Manufacturer=\"" << var("Publisher") << "\"/>\n"
           << "    <Media Id=\"1\" Cabinet=\"content.cab\" EmbedCab=\"yes\"/>\n"
           << "    <MajorUpgrade DowngradeErrorMessage=\"A newer version of this screen saver "
              "is already installed.\"/>\n"
           << "    <Condition Message=\""
           << (x64 ? "This package is for 64-bit Windows; use the 32-bit package."
                   : "This package is for 32-bit Windows; use the 64-bit package.")
           << "\">" << (x64 ? "VersionNT64" : "NOT VersionNT64") << "</Condition>\n";
        fileChecks(systemDir);
        x_ << "    <Property Id=\"ARPNOMODIFY\" Value=\"1\"/>\n"
           << "    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n"
           << "      <Directory Id=\"" << systemDir << "\">\n";

        fileComponent("Engine", in_.engineSource, in_.baseName + ".scr", win64, 8);
        fileComponent("Store", in_.storeSource, in_.baseName + ".ibx", win64, 8);
        if (!in_.audioSource.empty())
            fileComponent("Audio", in_.audioSource, in_.baseName + ".mbx", win64, 8);
        mediaComponents(win64);

        // The current screen saver of the installing user (HKCU): a feature of
        // its own, installed only when SETSAVER is set. (A condition on the
        // component instead would be evaluated again at the removal, and Wine
        // registers components whose condition was false as installed.)
        x_ << "        <Component Id=\"CurrentSaver\" Guid=\""
           << componentGuid(in_.arch, "hkcu\\control panel\\desktop\\scrnsave.exe|" + in_.baseName)
           << "\"" << win64 << ">\n"
           << "          <RegistryValue Root=\"HKCU\" Key=\"Control Panel\\Desktop\" "
              "Name=\"SCRNSAVE.EXE\" Type=\"string\" Value=\"[!EngineFile]\" KeyPath=\"yes\"/>\n"
           << "        </Component>\n";
        optional_.push_back("CurrentSaver");
        // Switching the screen saver on is a setting of the system, which may
        // have been on before: it stays when the package goes (permanent).
        x_ << "        <Component Id=\"SaverActive\" Guid=\""
           << componentGuid(in_.arch, "hkcu\\control panel\\desktop\\screensaveactive") << "\""
           << win64 << ">\n"
           << "          <RegistryValue Root=\"HKCU\" Key=\"Control Panel\\Desktop\" "
              "Name=\"ScreenSaveActive\" Type=\"string\" Value=\"1\" KeyPath=\"yes\"/>\n"
           << "        </Component>\n";
        optional_.push_back("SaverActive");
        // Registry key path (4) and permanent (16), 64-bit (256) in the x64 package.
        edits_.push_back("UPDATE `Component` SET `Attributes` = " +
                         std::string(x64 ? "276" : "20") + " WHERE `Component` = 'SaverActive'");
        // A running show hands web links to tiller through the profile section
        // DataTransfer, which a standard user may not write in win.ini: the
        // section is mapped to the user's registry, where both programs look.
        x_ << "        <Component Id=\"HandOffMapping\" Guid=\""
           << componentGuid(in_.arch, "hklm\\inifilemapping\\win.ini\\datatransfer") << "\""
           << win64 << ">\n"
           << "          <RegistryValue Root=\"HKLM\" Key=\"Software\\Microsoft\\Windows "
              "NT\\CurrentVersion\\IniFileMapping\\win.ini\" Name=\"DataTransfer\" "
              "Type=\"string\" Value=\"USR:Software\\Halcyon Software\\DataTransfer\" "
              "KeyPath=\"yes\"/>\n"
           << "        </Component>\n";
        components_.push_back("HandOffMapping");
        x_ << "      </Directory>\n";

        if (!in_.tillerSource.empty()) {
            x_ << "      <Directory Id=\"" << programDir << "\">\n"
               << "        <Directory Id=\"TillerFolder\" Name=\"Tiller\">\n";
            fileComponent("Tiller", in_.tillerSource, "tiller.exe", win64, 10,
                          "programfiles\\tiller\\tiller.exe");
            x_ << "          <Component Id=\"TillerStartup\" Guid=\""
               << componentGuid(in_.arch, "hklm\\run\\tiller") << "\"" << win64 << ">\n"
               << "            <RegistryValue Root=\"HKLM\" "
                  "Key=\"Software\\Microsoft\\Windows\\CurrentVersion\\Run\" Name=\"Tiller\" "
                  "Type=\"string\" Value=\"&quot;[#TillerFile]&quot;\" KeyPath=\"yes\"/>\n"
               << "          </Component>\n"
               << "        </Directory>\n"
               << "      </Directory>\n";
            startup_.push_back("TillerStartup");
        }
        x_ << "    </Directory>\n";

        if (!in_.settingsKey.empty()) {
            // The user's settings stay unless REMOVESETTINGS is given with the
            // removal; then kestrel-setup.dll removes what the engine wrote
            // under the key that the private property names.
            define("SettingsKey", in_.settingsKey);
            define("SetupSource", in_.setupSource);
            x_ << "    <Property Id=\"KestrelSettingsKey\" Value=\"" << var("SettingsKey")
               << "\"/>\n"
               << "    <Binary Id=\"SetupActions\" SourceFile=\"" << var("SetupSource") << "\"/>\n"
               << "    <CustomAction Id=\"RemoveSettings\" BinaryKey=\"SetupActions\" "
                  "DllEntry=\"RemoveUserSettings\" Impersonate=\"yes\" Return=\"ignore\"/>\n"
               << "    <InstallExecuteSequence>\n"
               << "      <Custom Action=\"RemoveSettings\" After=\"InstallFinalize\">"
                  "REMOVE~=\"ALL\" AND REMOVESETTINGS</Custom>\n"
               << "    </InstallExecuteSequence>\n";
        }

        // The optional features sit above the install level (1) unless their
        // property raises them to it.
        feature("ScreenSaver", "1", components_);
        feature("CurrentSaver", "2", optional_);
        feature("TillerStartup", "2", startup_);
        x_ << "  </Product>\n"
           << "</Wix>\n";
        edits_.push_back("CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT "
                         "NOT NULL, `Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)");
        edits_.push_back("INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES "
                         "('CurrentSaver', 1, 'SETSAVER')");
        if (!startup_.empty())
            edits_.push_back("INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES "
                             "('TillerStartup', 1, 'TILLERSTARTUP')");

        // A rebuilt package of the same version replaces the installed one
        // (maximum version inclusive) instead of installing beside it. The
        // attributes are part of the table's key, so the row is replaced.
        edits_.push_back("DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'");
        edits_.push_back("INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, "
                         "`ActionProperty`) VALUES ('" +
                         upgrade + "', '" + in_.version + "', 513, 'WIX_UPGRADE_DETECTED')");

        WixSource out;
        out.xml = x_.str();
        out.defines = std::move(defines_);
        out.tableEdits = std::move(edits_);
        out.tables = std::move(tables_);
        return out;
    }

private:
    void feature(const char* id, const char* level, const std::vector<std::string>& components) {
        if (components.empty())
            return;
        x_ << "    <Feature Id=\"" << id << "\" Level=\"" << level << "\">\n";
        for (const std::string& c : components)
            x_ << "      <ComponentRef Id=\"" << c << "\"/>\n";
        x_ << "    </Feature>\n";
    }

    void define(const std::string& name, const std::string& value) {
        defines_.emplace_back(name, value);
    }

    // A component of one file; its identifier and definitions are named after id.
    void fileComponent(const std::string& id, const std::string& source, const std::string& name,
                       const std::string& win64, int indent, std::string guidPath = {}) {
        const std::string pad(static_cast<size_t>(indent), ' ');
        define(id + "Name", name);
        define(id + "Source", source);
        if (guidPath.empty())
            guidPath = "system\\" + name;
        x_ << pad << "<Component Id=\"" << id << "\" Guid=\"" << componentGuid(in_.arch, guidPath)
           << "\"" << win64 << ">\n"
           << pad << "  <File Id=\"" << id << "File\" Name=\"" << var(id + "Name") << "\" Source=\""
           << var(id + "Source") << "\" KeyPath=\"yes\"/>\n"
           << pad << "</Component>\n";
        components_.push_back(id);
    }

    // No file is installed over one that is already there (one of Windows'
    // own, or another program's or package's): AppSearch looks for each file
    // and for the installed component that owns it, and a launch condition
    // refuses the installation when the file is there and no package of ours
    // put it there. The component identifiers follow the installed path, so
    // an earlier version of the show owns its own files. The show's own
    // files (<baseName>.scr, .ibx, .mbx) are SHOWFOUNDn/SHOWOURSn, the media
    // files MEDIAFOUNDn/MEDIAOURSn.
    void fileChecks(const std::string& systemDir) {
        std::vector<std::string> showFiles = {in_.baseName + ".scr", in_.baseName + ".ibx"};
        if (!in_.audioSource.empty())
            showFiles.push_back(in_.baseName + ".mbx");
        std::string appSearch =
            "Property\tSignature_\r\ns72\ts72\r\nAppSearch\tProperty\tSignature_\r\n";
        std::string signature =
            "Signature\tFileName\tMinVersion\tMaxVersion\tMinSize\tMaxSize\t"
            "MinDate\tMaxDate\tLanguages\r\ns72\ts255\tS20\tS20\tI4\tI4\tI4\tI4\t"
            "S255\r\nSignature\tSignature\r\n";
        std::string drLocator = "Signature_\tParent\tPath\tDepth\r\ns72\tS72\tS255\tI2\r\n"
                                "DrLocator\tSignature_\tParent\tPath\r\n";
        std::string compLocator =
            "Signature_\tComponentId\tType\r\ns72\ts38\tI2\r\nCompLocator\tSignature_\r\n";
        auto check = [&](const std::string& kind, size_t number, const std::string& path,
                         const std::string& advice) {
            const std::string n = std::to_string(number);
            const std::string upper = kind == "Media" ? "MEDIA" : "SHOW";
            const size_t slash = path.rfind('\\');
            const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            appSearch += upper + "FOUND" + n + "\t" + kind + "File" + n + "\r\n";
            appSearch += upper + "OURS" + n + "\t" + kind + "Owner" + n + "\r\n";
            signature += kind + "File" + n + "\t" + name + "\t\t\t\t\t\t\t\r\n";
            drLocator += kind + "File" + n + "\t\t[" + systemDir + "]" + msiFormatLiteral(folder) +
                         "\t0\r\n";
            // Located as a file (1): the property holds its folder when installed.
            compLocator +=
                kind + "Owner" + n + "\t" + componentGuid(in_.arch, "system\\" + path) + "\t1\r\n";
            define(kind + "Conflict" + n,
                   "[" + systemDir + "]" + msiFormatLiteral(path) +
                       " is already there, and this package does not replace files that it did "
                       "not install. " +
                       advice);
            x_ << "    <Condition Message=\"" << var(kind + "Conflict" + n) << "\">Installed OR "
               << upper << "OURS" << n << " OR NOT " << upper << "FOUND" << n << "</Condition>\n";
        };
        for (size_t i = 0; i < showFiles.size(); ++i)
            check("Show", i + 1, showFiles[i],
                  "Another screen saver of the same name is installed: remove it first, or ask "
                  "the author for a package with another title.");
        for (size_t i = 0; i < in_.mediaFiles.size(); ++i)
            check("Media", i + 1, in_.mediaFiles[i].installPath,
                  "Move that file away first, or ask the author of the screen saver for a "
                  "package that puts its videos in a folder of their own.");
        tables_.emplace_back("AppSearch.idt", appSearch);
        tables_.emplace_back("Signature.idt", signature);
        tables_.emplace_back("DrLocator.idt", drLocator);
        tables_.emplace_back("CompLocator.idt", compLocator);
        // Before the launch conditions (100) in both sequences.
        for (const char* sequence : {"InstallExecuteSequence", "InstallUISequence"})
            edits_.push_back(std::string("INSERT INTO `") + sequence +
                             "` (`Action`, `Sequence`) VALUES ('AppSearch', 50)");
    }

    // Media files keep their folders below the System folder, as the store's
    // references name them.
    struct Folder {
        std::string name;
        std::map<std::string, Folder> children; // by lower-case name
        std::vector<size_t> files;              // indexes into mediaFiles
    };

    void mediaComponents(const std::string& win64) {
        Folder root;
        for (size_t i = 0; i < in_.mediaFiles.size(); ++i) {
            Folder* at = &root;
            const std::string& path = in_.mediaFiles[i].installPath;
            size_t start = 0;
            for (size_t slash; (slash = path.find('\\', start)) != std::string::npos;
                 start = slash + 1) {
                const std::string part = path.substr(start, slash - start);
                Folder& child = at->children[lower(part)];
                if (child.name.empty())
                    child.name = part; // as the first reference spells it
                at = &child;
            }
            at->files.push_back(i);
        }
        writeFolder(root, win64, 8);
    }

    void writeFolder(const Folder& folder, const std::string& win64, int indent) {
        const std::string pad(static_cast<size_t>(indent), ' ');
        for (size_t i : folder.files) {
            const PackageFile& f = in_.mediaFiles[i];
            const std::string id = "Media" + std::to_string(i + 1);
            const size_t slash = f.installPath.rfind('\\');
            const std::string name =
                slash == std::string::npos ? f.installPath : f.installPath.substr(slash + 1);
            fileComponent(id, f.source, name, win64, indent, "system\\" + f.installPath);
        }
        for (const auto& [key, child] : folder.children) {
            const std::string id = "MediaFolder" + std::to_string(++folderCount_);
            define(id, child.name);
            x_ << pad << "<Directory Id=\"" << id << "\" Name=\"" << var(id) << "\">\n";
            writeFolder(child, win64, indent + 2);
            x_ << pad << "</Directory>\n";
        }
    }

    const PackageInput& in_;
    std::ostringstream x_;
    std::vector<std::pair<std::string, std::string>> defines_;
    std::vector<std::string> edits_;
    std::vector<std::pair<std::string, std::string>> tables_;
    std::vector<std::string> components_; // feature ScreenSaver
    std::vector<std::string> optional_;   // feature CurrentSaver
    std::vector<std::string> startup_;    // feature TillerStartup
    int folderCount_ = 0;
};

} // namespace

WixSource makeWixSource(const PackageInput& input) {
    return SourceWriter(input).write();
}

std::string mediaReferenceProblem(std::string_view reference, std::string_view baseName) {
    if (!isSafeRelativePath(reference))
        return "the engine does not play it: a reference must stay in the engine's folder and "
               "name a file (no drive, no \"..\", none of | < > * ? \" or control characters, "
               "no device name such as CON or NUL)";
    if (!packageText(reference))
        return "file names in a package must be printable ASCII";
    const size_t slash = reference.find_last_of("\\/");
    const std::string_view name =
        slash == std::string_view::npos ? reference : reference.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string_view::npos ? "" : lower(name.substr(dot + 1));
    if (std::none_of(std::begin(kMediaExtensions), std::end(kMediaExtensions),
                     [&](const char* e) { return extension == e; })) {
        std::string known;
        for (const char* e : kMediaExtensions)
            known += std::string(known.empty() ? "." : ", .") + e;
        return "not a video or animation file by its name (a package installs only " + known +
               " files)";
    }
    if (slash != std::string_view::npos) {
        const size_t first = reference.find_first_of("\\/");
        if (lower(reference.substr(0, first)) != lower(baseName))
            return "installs into the folder \"" + std::string(reference.substr(0, first)) +
                   "\" below the System folder, which Windows or other programs may use: put the "
                   "show's videos beside the engine or in a folder named after the show (\"" +
                   std::string(baseName) + "\\" + std::string(name) + "\")";
    }
    return {};
}

bool packageText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
    });
}

bool validProductVersion(std::string_view version) {
    const unsigned long limits[3] = {255, 255, 65535};
    size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        size_t end = at;
        while (end < version.size() && std::isdigit(static_cast<unsigned char>(version[end])))
            ++end;
        if (end == at || end - at > 5)
            return false;
        if (std::stoul(std::string(version.substr(at, end - at))) > limits[part])
            return false;
        if (part < 2) {
            if (end >= version.size() || version[end] != '.')
                return false;
            at = end + 1;
        } else if (end != version.size()) {
            return false;
        }
    }
    return true;
}

std::string nameBasedGuid(std::string_view name) {
    uuid_t ns;
    uuid_t out;
    uuid_parse(kGuidNamespace, ns);
    uuid_generate_sha1(out, ns, name.data(), name.size());
    char text[37];
    uuid_unparse_upper(out, text);
    return std::string("{") + text + "}";
}

std::string msiFormatLiteral(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == '{' || c == '}')
            out += std::string("[\\") + c + "]";
        else
            out += c;
    }
    return out;
}

std::string windowsArgument(std::string_view text) {
    // Backslashes are literal except before a quote, where each counts double.
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string xmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
