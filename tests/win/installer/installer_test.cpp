// The 64-bit installer package, installed and removed silently by msiexec:
// where the files land, what it writes to the registry, the engine running
// from the System folder, and nothing left behind after the removal.
#include "engine/dialog/resource.h"
#include "engine/settings/settings_persistence.h"
#include "tests/win/dialog/dialog_util.h"
#include "tests/win/harness/win_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace harness;

namespace {

constexpr DWORD kWait = 120000; // guards against hangs only

const std::string kTitle = "Kestrel's $(Test) [Show]";
const std::string kPublisherKey = "Software\\Kestrel Test Works";
const std::string kSettingsKey = kPublisherKey + "\\" + kTitle;
// Another show of the same publisher, whose settings the removal must keep.
const std::string kOtherShowKey = kPublisherKey + "\\Other Show";
const char* kDesktopKey = "Control Panel\\Desktop";
const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The packages sit beside this program (built with it from content/): the
// show at version 1.0.0 and, in the second, at 1.0.1.
std::string packagePath(const char* name = "installer-test.msi") {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of("\\/") + 1) + name;
}

std::string newerPackagePath() {
    return packagePath("installer-test-2.msi");
}

std::string systemFolder() {
    char path[MAX_PATH] = {};
    ::GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path) + "\\";
}

std::string programFiles() {
    char path[MAX_PATH] = {};
    ::ExpandEnvironmentStringsA("%ProgramFiles%", path, MAX_PATH);
    return std::string(path) + "\\";
}

bool exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A REG_SZ value; false when it is missing.
bool readString(HKEY root, const std::string& key, const char* name, std::string& out) {
    HKEY k = nullptr;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    char buffer[1024] = {};
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    const bool ok = ::RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                                       &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
    ::RegCloseKey(k);
    if (ok)
        out = buffer;
    return ok;
}

void writeString(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(k);
}

void deleteValue(HKEY root, const std::string& key, const char* name) {
    HKEY k = nullptr;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_WRITE, &k) != ERROR_SUCCESS)
        return;
    ::RegDeleteValueA(k, name);
    ::RegCloseKey(k);
}

void writeBinary(const std::string& key, const char* name, size_t size) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &k, nullptr),
              ERROR_SUCCESS);
    const std::vector<BYTE> bytes(size, 7);
    ::RegSetValueExA(k, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(size));
    ::RegCloseKey(k);
}

bool valueExists(const std::string& key, const char* name) {
    HKEY k = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    const bool found =
        ::RegQueryValueExA(k, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(k);
    return found;
}

bool tableValueExists(const std::string& key, const ProfileValueName& value) {
    return valueExists(key + "\\" + value.section, value.name);
}

// Every value the engine keeps, as another show of the same publisher would
// have them.
void writeEveryEngineValue(const std::string& key) {
    for (const ProfileValueName& value : kProfileValues)
        writeBinary(key + "\\" + value.section, value.name, 4);
}

// The pictures folder the test show's store names (%KESTREL_INSTALLER_PICS%),
// with one picture of this colour; the engines the test starts inherit the
// variable.
constexpr uint8_t kPictureRgb[3] = {20, 200, 90};
struct PicturesFolder {
    TempDir dir;
    PicturesFolder() {
        EXPECT_TRUE(writeFile(dir.path() + "picture.bmp",
                              solidBmp(64, 48, kPictureRgb[0], kPictureRgb[1], kPictureRgb[2])));
        const std::string folder = dir.path().substr(0, dir.path().size() - 1);
        ::SetEnvironmentVariableA("KESTREL_INSTALLER_PICS", folder.c_str());
    }
    ~PicturesFolder() { ::SetEnvironmentVariableA("KESTREL_INSTALLER_PICS", nullptr); }
};

// The settings dialog of the installed engine, each of its pages brought
// forward in turn, closed with OK: it writes the user's settings. The
// Pictures page writes only what the user changed, so its two choices are
// changed first (sub-folders off still finds the folder's one picture).
void pressOkInTheDialog(const std::string& engine) {
    dialog_test::Configure c(engine, kTitle);
    ASSERT_NE(c.dialog, nullptr);
    const size_t pages = dialog_test::tabTexts(c).size();
    EXPECT_GE(pages, 2u);
    for (size_t i = 0; i < pages; ++i)
        dialog_test::clickTab(c, static_cast<int>(i));
    HWND pictures = ::GetDlgItem(c.dialog, IDD_PAGE_PICTURES);
    ASSERT_NE(pictures, nullptr);
    HWND captions = ::GetDlgItem(pictures, IDC_PICTURES_CAPTIONS);
    const LRESULT count = dialog_test::sendWithin(captions, CB_GETCOUNT, 0, 0);
    const LRESULT chosen = dialog_test::sendWithin(captions, CB_GETCURSEL, 0, 0);
    ASSERT_GE(count, 2);
    dialog_test::sendWithin(captions, CB_SETCURSEL, (chosen + 1) % count, 0);
    dialog_test::sendWithin(::GetDlgItem(pictures, IDC_PICTURES_SUBFOLDERS), BM_CLICK, 0, 0);
    dialog_test::pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
}

bool showsThePicture(HWND show) {
    RECT r{};
    ::GetWindowRect(show, &r);
    const LONG x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const std::vector<uint32_t> centre = captureScreen(RECT{x, y, x + 1, y + 1});
    if (centre.size() != 1)
        return false;
    for (int c = 0; c < 3; ++c)
        if (std::abs(static_cast<int>((centre[0] >> (16 - 8 * c)) & 0xFF) - kPictureRgb[c]) > 8)
            return false;
    return true;
}

// The installed engine's show, ended by a key once the folder's picture is on
// the screen: it writes where the show was.
void runTheShowUntilAKey(const std::string& engine) {
    Process show;
    ASSERT_TRUE(show.start(engine, "/s"));
    HWND w = waitForWindow(show.id(), nullptr, nullptr, kWait);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(waitForMessageBox(show.id(), 500), nullptr) << "the engine reported a problem";
    EXPECT_TRUE(waitUntil([&] { return showsThePicture(w); }, kWait));
    ::PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
    DWORD code = 99;
    EXPECT_TRUE(show.waitExit(kWait, code));
    EXPECT_EQ(code, 0u);
}

bool keyExists(HKEY root, const std::string& key) {
    HKEY k = nullptr;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(k);
    return true;
}

// Runs msiexec with the arguments; its exit code.
DWORD msiexec(const std::string& args) {
    Process p;
    EXPECT_TRUE(p.start(systemFolder() + "msiexec.exe", args));
    DWORD code = 9999;
    EXPECT_TRUE(p.waitExit(kWait, code)) << "msiexec " << args;
    return code;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The files the package installs, with the folders it makes.
std::vector<std::string> installedFiles() {
    const std::string sys = systemFolder();
    return {sys + kTitle + ".scr", sys + kTitle + ".ibx", sys + kTitle + ".mbx",
            sys + "kestrel-test-intro.avi", programFiles() + "Tiller\\tiller.exe"};
}

class InstallerTest : public testing::Test {
protected:
    void SetUp() override {
        for (const std::string& package : {packagePath(), newerPackagePath()})
            ASSERT_TRUE(exists(package)) << package << " was not built (msitools?)";
        // A run that failed half-way may have left the product installed.
        msiexec("/x " + quoted(packagePath()) + " /qn");
        deleteValue(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE");
        deleteRegTree(kPublisherKey);
    }
    void TearDown() override {
        msiexec("/x " + quoted(packagePath()) + " /qn");
        msiexec("/x " + quoted(newerPackagePath()) + " /qn");
        deleteValue(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE");
        deleteRegTree(kPublisherKey);
        ::DeleteFileA(planted().c_str());
    }
    static std::string planted() { return systemFolder() + "kestrel-test-intro.avi"; }
};

TEST_F(InstallerTest, InstallsRunsAndRemovesEverything) {
    ASSERT_EQ(msiexec("/i " + quoted(packagePath()) + " /qn SETSAVER=1 TILLERSTARTUP=1"), 0u);
    for (const std::string& file : installedFiles())
        EXPECT_TRUE(exists(file)) << file;

    // The current screen saver is the engine's short path, as Windows keeps it.
    const std::string engine = systemFolder() + kTitle + ".scr";
    char shortPath[MAX_PATH] = {};
    ASSERT_NE(::GetShortPathNameA(engine.c_str(), shortPath, MAX_PATH), 0u);
    std::string value;
    EXPECT_TRUE(readString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", value));
    EXPECT_EQ(::lstrcmpiA(value.c_str(), shortPath), 0) << value << " vs " << shortPath;
    EXPECT_TRUE(readString(HKEY_CURRENT_USER, kDesktopKey, "ScreenSaveActive", value));
    EXPECT_EQ(value, "1");
    EXPECT_TRUE(readString(HKEY_LOCAL_MACHINE, kRunKey, "Tiller", value));
    EXPECT_EQ(value, quoted(programFiles() + "Tiller\\tiller.exe"));

    // The engine runs from the System folder with its store beside it: the
    // user's settings from its dialog, and its position when the show ends,
    // are every value it keeps.
    PicturesFolder pictures;
    pressOkInTheDialog(engine);
    runTheShowUntilAKey(engine);
    // The list of pictures never shown again is written once the user hides
    // one with a key during a show; it stands here as the engine writes it.
    const ProfileValueName& hidden = profileValue(ProfileValue::HiddenPictures);
    writeBinary(kSettingsKey + "\\" + hidden.section, hidden.name, 8);
    for (const ProfileValueName& kept : kProfileValues)
        EXPECT_TRUE(tableValueExists(kSettingsKey, kept)) << kept.section << "\\" << kept.name;
    // What others keep under the same publisher.
    writeEveryEngineValue(kOtherShowKey);
    writeString(HKEY_CURRENT_USER, kPublisherKey, "Licence", "kept");

    ASSERT_EQ(msiexec("/x " + quoted(packagePath()) + " /qn REMOVESETTINGS=1"), 0u);
    for (const std::string& file : installedFiles())
        EXPECT_FALSE(exists(file)) << file;
    EXPECT_FALSE(exists(programFiles() + "Tiller"));
    EXPECT_FALSE(readString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", value)) << value;
    EXPECT_FALSE(readString(HKEY_LOCAL_MACHINE, kRunKey, "Tiller", value)) << value;
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kSettingsKey));
    EXPECT_TRUE(readString(HKEY_CURRENT_USER, kPublisherKey, "Licence", value));
    for (const ProfileValueName& kept : kProfileValues)
        EXPECT_TRUE(tableValueExists(kOtherShowKey, kept)) << kept.name;
    // Switching the screen saver on is the system's setting: it stays.
    EXPECT_TRUE(readString(HKEY_CURRENT_USER, kDesktopKey, "ScreenSaveActive", value));
}

TEST_F(InstallerTest, WithoutItsPropertiesThePackageLeavesTheUsersChoicesAlone) {
    writeString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", "C:\\OTHER.SCR");
    ASSERT_EQ(msiexec("/i " + quoted(packagePath()) + " /qn"), 0u);
    for (const std::string& file : installedFiles())
        EXPECT_TRUE(exists(file)) << file;
    std::string value;
    EXPECT_TRUE(readString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", value));
    EXPECT_EQ(value, "C:\\OTHER.SCR");
    EXPECT_FALSE(readString(HKEY_LOCAL_MACHINE, kRunKey, "Tiller", value)) << value;

    // Settings of the user's own making stay unless the removal is told.
    writeString(HKEY_CURRENT_USER, kSettingsKey + "\\Runtime", "Marker", "kept");
    ASSERT_EQ(msiexec("/x " + quoted(packagePath()) + " /qn"), 0u);
    for (const std::string& file : installedFiles())
        EXPECT_FALSE(exists(file)) << file;
    EXPECT_TRUE(readString(HKEY_CURRENT_USER, kSettingsKey + "\\Runtime", "Marker", value));
    EXPECT_TRUE(readString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", value));
    EXPECT_EQ(value, "C:\\OTHER.SCR");
}

// Versions of the show installed, as Add/Remove Programs lists them.
std::vector<std::string> installedVersions() {
    std::vector<std::string> versions;
    const std::string root = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    HKEY k = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, root.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return versions;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (::RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::string display, version;
        if (readString(HKEY_LOCAL_MACHINE, root + "\\" + name, "DisplayName", display) &&
            display == kTitle + " Screen Saver" &&
            readString(HKEY_LOCAL_MACHINE, root + "\\" + name, "DisplayVersion", version))
            versions.push_back(version);
    }
    ::RegCloseKey(k);
    return versions;
}

// REMOVESETTINGS takes only what the engine wrote: a value of other origin
// keeps its key, and the keys above it.
TEST_F(InstallerTest, RemovingTheSettingsTakesOnlyWhatTheEngineWrote) {
    ASSERT_EQ(msiexec("/i " + quoted(packagePath()) + " /qn"), 0u);
    pressOkInTheDialog(systemFolder() + kTitle + ".scr");
    ASSERT_TRUE(tableValueExists(kSettingsKey, profileValue(ProfileValue::Folders)));
    writeString(HKEY_CURRENT_USER, kSettingsKey + "\\Options", "Marker", "kept");
    ASSERT_EQ(msiexec("/x " + quoted(packagePath()) + " /qn REMOVESETTINGS=1"), 0u);
    for (const ProfileValueName& value : kProfileValues)
        EXPECT_FALSE(tableValueExists(kSettingsKey, value)) << value.name;
    std::string value;
    EXPECT_TRUE(readString(HKEY_CURRENT_USER, kSettingsKey + "\\Options", "Marker", value));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kSettingsKey));
}

// A file already where the package would put a video (Windows' own, or
// another program's) is never replaced: the installation stops instead.
TEST_F(InstallerTest, AFileAlreadyThereIsNotReplaced) {
    {
        HANDLE f = ::CreateFileA(planted().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(f, "mine", 4, &written, nullptr);
        ::CloseHandle(f);
    }
    EXPECT_NE(msiexec("/i " + quoted(packagePath()) + " /qn"), 0u);
    EXPECT_FALSE(exists(systemFolder() + kTitle + ".scr"));
    EXPECT_TRUE(installedVersions().empty());
    char text[16] = {};
    DWORD read = 0;
    HANDLE f = ::CreateFileA(planted().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ::ReadFile(f, text, sizeof text - 1, &read, nullptr);
    ::CloseHandle(f);
    EXPECT_STREQ(text, "mine");

    // Gone again, the package installs (and its own file does not stop a
    // newer version, as the upgrade test shows).
    ASSERT_TRUE(::DeleteFileA(planted().c_str()));
    EXPECT_EQ(msiexec("/i " + quoted(packagePath()) + " /qn"), 0u);
    EXPECT_TRUE(exists(planted()));
}

TEST_F(InstallerTest, ANewerVersionReplacesTheInstalledOne) {
    ASSERT_EQ(msiexec("/i " + quoted(packagePath()) + " /qn SETSAVER=1"), 0u);
    EXPECT_EQ(installedVersions(), std::vector<std::string>{"1.0.0"});
    // Wine does not carry the chosen parts over (no feature migration), so
    // the properties are given again, as the documentation says.
    ASSERT_EQ(msiexec("/i " + quoted(newerPackagePath()) + " /qn SETSAVER=1"), 0u);
    EXPECT_EQ(installedVersions(), std::vector<std::string>{"1.0.1"});
    for (const std::string& file : installedFiles())
        EXPECT_TRUE(exists(file)) << file;
    std::string value;
    EXPECT_TRUE(readString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", value));

    ASSERT_EQ(msiexec("/x " + quoted(newerPackagePath()) + " /qn"), 0u);
    EXPECT_TRUE(installedVersions().empty());
    for (const std::string& file : installedFiles())
        EXPECT_FALSE(exists(file)) << file;
    EXPECT_FALSE(readString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", value)) << value;
}

} // namespace
