// The About page: the texts of the content's interface and screen-saver
// records, the Web Site button by its flag, and what the button opens (a
// stand-in link handler records it; links that are not web or mail
// addresses are never handed on).
#include "engine/records/catalogue_records.h"
#include "engine/store/content_store.h"
#include "engine/store/record_cipher.h"
#include "engine/store/store_file.h"
#include "engine/store/store_writer.h"
#include "tests/win/dialog/pages_util.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

using namespace pages_test;

namespace {

constexpr int kTitleId = 1055, kNoticeId = 1056, kCertificateId = 1001, kWebSiteId = 1002,
              kLegalId = 1057, kPublisherId = 1080, kEngineLineId = 1091;

std::string aboutText(const Configure& c, int id) {
    return windowText(pageControl(c, kAboutPage, id));
}

bool aboutShown(const Configure& c, int id) {
    HWND w = pageControl(c, kAboutPage, id);
    return w && (::GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

TEST(AboutPage, TextsComeFromTheContent) {
    Saver saver(
        "About Texts",
        R"("certificate": "Certificate 0042-7", "pages": {"options": false, "wallpaper": false},
                   "about": {"title": "Ocean & Sky 2.0", "notice": "(C) 2026 Sea Pictures\r\nAll rights kept.",
                             "webSite": "http://www.example.com/ocean"})");
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    EXPECT_EQ(tabTexts(c), std::vector<std::string>{"About"});
    EXPECT_EQ(aboutText(c, kTitleId), "Ocean & Sky 2.0");
    EXPECT_EQ(aboutText(c, kNoticeId), "(C) 2026 Sea Pictures\r\nAll rights kept.");
    EXPECT_EQ(aboutText(c, kPublisherId), kPublisher);
    EXPECT_EQ(aboutText(c, kCertificateId), "Certificate 0042-7");
    EXPECT_TRUE(aboutShown(c, kWebSiteId));
    EXPECT_EQ(aboutText(c, kWebSiteId), "&Web Site");
    const std::string legal = aboutText(c, kLegalId);
    EXPECT_GT(legal.size(), 200u);
    EXPECT_EQ(legal.find('<'), std::string::npos) << legal;
    EXPECT_FALSE(aboutText(c, kEngineLineId).empty());
    // Titles and notices are shown as they are: "&" makes no mnemonic.
    EXPECT_NE(::GetWindowLongA(pageControl(c, kAboutPage, kTitleId), GWL_STYLE) & SS_NOPREFIX, 0);
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

TEST(AboutPage, TheWebSiteButtonFollowsItsFlag) {
    const struct {
        const char* what;
        std::string about;
        bool shown;
    } cases[] = {
        {"an address", R"({"webSite": "https://example.com/"})", true},
        {"an address, button off", R"({"webSite": "https://example.com/", "webSiteButton": false})",
         false},
        {"no address", R"({"title": "Plain"})", false},
    };
    int n = 0;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        Saver saver("About Button " + std::to_string(n++), "\"about\": " + t.about);
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        ASSERT_NE(pageControl(c, kAboutPage, kWebSiteId), nullptr);
        EXPECT_EQ(aboutShown(c, kWebSiteId), t.shown);
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
}

// Makes a stand-in program the handler of "mailto:" links for the test's life.
class MailHandler {
public:
    explicit MailHandler(const std::string& program) {
        char old[1024] = {};
        LONG size = sizeof old;
        hadOld_ = ::RegQueryValueA(HKEY_CLASSES_ROOT, kKey, old, &size) == ERROR_SUCCESS;
        old_ = old;
        const std::string command = "\"" + program + "\" %1";
        ::RegSetValueA(HKEY_CLASSES_ROOT, kKey, REG_SZ, command.c_str(),
                       static_cast<DWORD>(command.size()));
    }
    ~MailHandler() {
        if (hadOld_)
            ::RegSetValueA(HKEY_CLASSES_ROOT, kKey, REG_SZ, old_.c_str(),
                           static_cast<DWORD>(old_.size()));
        else
            ::RegDeleteKeyA(HKEY_CLASSES_ROOT, kKey);
    }

private:
    static constexpr const char* kKey = "mailto\\shell\\open\\command";
    bool hadOld_ = false;
    std::string old_;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts address into the store's About page, as a store made by someone else
// may hold it (kestrel-pack builds no link that the engine refuses).
void setWebSite(const std::string& path, const std::string& address) {
    std::vector<std::pair<std::pair<std::string, std::string>, std::vector<uint8_t>>> records;
    {
        ContentStore in;
        ASSERT_TRUE(in.openPath(path, true));
        for (uint32_t i = 0; i < storeEntryCount(in.handle()); ++i) {
            const StoreDirectoryEntry* e = storeEntryAt(in.handle(), i);
            std::vector<uint8_t> bytes(e->size);
            if (e->size > 0) {
                ASSERT_TRUE(in.readRecord(fieldText(e->group).c_str(), fieldText(e->name).c_str(),
                                          bytes.data(), e->size));
            }
            if (fieldText(e->group) == records::kSettingsGroup &&
                fieldText(e->name) == records::kInterfaceName) {
                InterfaceInfo ui{};
                ASSERT_EQ(bytes.size(), sizeof ui);
                std::memcpy(&ui, bytes.data(), sizeof ui);
                setFieldText(ui.webSiteAddress, address);
                ui.webSiteButton = 1;
                bytes = recordBytes(ui);
            }
            records.push_back({{fieldText(e->group), fieldText(e->name)}, std::move(bytes)});
        }
    }
    StoreWriter out{std::string(defaultRecordKey()), std::string(defaultKeyPhrase())};
    for (auto& [name, bytes] : records)
        ASSERT_TRUE(out.add(name.first, name.second, std::move(bytes)));
    std::string error;
    ASSERT_TRUE(out.write(path, &error)) << error;
}

// Opens the dialog of a screen saver whose web site is `address` and presses
// Web Site, then OK.
void pressWebSite(const std::string& title, const std::string& address) {
    Saver saver(title, R"("about": {"webSite": "http://placeholder.example/"})");
    setWebSite(saver.dir.path() + title + ".ibx", address);
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    ASSERT_TRUE(aboutShown(c, kWebSiteId));
    sendWithin(pageControl(c, kAboutPage, kWebSiteId), BM_CLICK, 0, 0);
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
}

TEST(AboutPage, WebSiteOpensOnlyWebAndMailAddresses) {
    TempDir handlerDir;
    const std::string recorder = handlerDir.path() + "url_recorder.exe";
    // The stand-in is built beside this test program.
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string testDir = self;
    testDir.erase(testDir.find_last_of('\\') + 1);
    ASSERT_TRUE(copyFile(testDir + "url_recorder.exe", recorder));
    MailHandler handler(recorder);
    const std::string opened = handlerDir.path() + "opened.txt";

    // A mail address with a quote in it would end the handler's argument
    // early: it is never handed on.
    pressWebSite("About Refused Link", "mailto:someone@example.com\" --other");
    // Nor one whose query asks the mail program to attach a file.
    pressWebSite("About Attaching Link", "mailto:someone@example.com?attach=C:/secret.txt");
    // A plain mail address is opened by its handler.
    pressWebSite("About Mail Link", "mailto:someone@example.com");

    const DWORD start = ::GetTickCount();
    while (readText(opened).empty() && ::GetTickCount() - start < kWait)
        ::Sleep(50);
    const std::string lines = readText(opened);
    EXPECT_NE(lines.find("mailto:someone@example.com"), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_EQ(lines.find("--other"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("attach"), std::string::npos) << lines;
}

} // namespace
