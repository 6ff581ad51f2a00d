#pragma once
// Helpers for the tests of the Transitions, About and Read Me pages: the
// controls of a page inside the running engine, the user's settings blocks in
// the registry, and stores written record by record (for records that the
// manifest tool would not write, like a Read Me that is no RTF).
#include "engine/records/catalogue_records.h"
#include "engine/records/saver_settings.h"
#include "tests/win/dialog/dialog_util.h"

#include <utility>

namespace pages_test {

using namespace dialog_test;

inline HWND pageControl(const Configure& c, int page, int id) {
    HWND p = ::GetDlgItem(c.dialog, page);
    return p ? ::GetDlgItem(p, id) : nullptr;
}

inline void pressPageButton(const Configure& c, int page, int id) {
    ::PostMessageA(pageControl(c, page, id), BM_CLICK, 0, 0);
}

// Brings the page of tab `index` forward and paints it, for a look at pixels.
inline void showTab(const Configure& c, int index, int page) {
    clickTab(c, index);
    waitForVisiblePages(c, {page});
    ::SetForegroundWindow(c.dialog);
    ::RedrawWindow(c.dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// What the screen shows can lag a moment behind the drawing: reads `now()`
// until it gives `expected` or the guard runs out, and returns the last read.
template <class Read, class T> T waitForScreen(Read now, const T& expected) {
    const DWORD start = ::GetTickCount();
    T value = now();
    while (!(value == expected) && ::GetTickCount() - start < 5000) {
        ::Sleep(20);
        value = now();
    }
    return value;
}

template <class Block> void writeUserBlock(const Saver& s, const char* value, const Block& block) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, s.options().c_str(), &k), ERROR_SUCCESS);
    ::RegSetValueExA(k, value, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&block), sizeof block);
    ::RegCloseKey(k);
}

// A user value of the block's exact size; false when missing or of another size.
template <class Block> bool readUserBlock(const Saver& s, const char* value, Block& block) {
    std::vector<uint8_t> data;
    if (!readRegBinary(s.options(), value, data) || data.size() != sizeof block)
        return false;
    std::memcpy(&block, data.data(), sizeof block);
    return true;
}

// A screen saver whose store is written record by record with
// "kestrel-pack pack": the title and publisher record, the interface record
// and the records given (group/name and bytes).
struct RawSaver {
    TempDir dir;
    std::string title;
    std::string key() const { return std::string("Software\\") + kPublisher + "\\" + title; }
    std::string engine() const { return dir.path() + title + ".scr"; }

    RawSaver(std::string t, const InterfaceInfo& ui,
             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& records)
        : title(std::move(t)) {
        deleteRegTree(key());
        ScreenSaverInfo info{};
        setFieldText(info.title, title);
        setFieldText(info.publisher, kPublisher);
        std::vector<std::pair<std::string, std::vector<uint8_t>>> all = {
            {"info/screensaver", recordBytes(info)}, {"settings/interface", recordBytes(ui)}};
        all.insert(all.end(), records.begin(), records.end());
        std::string args = "pack \"" + title + ".ibx\"";
        for (size_t i = 0; i < all.size(); ++i) {
            const std::string file = "record" + std::to_string(i) + ".bin";
            EXPECT_TRUE(writeFile(dir.path() + file, all[i].second));
            args += " " + all[i].first + "=" + file;
        }
        Process tool;
        EXPECT_TRUE(tool.start(binDir() + "kestrel-pack.exe", args, dir.path()));
        DWORD code = 1;
        EXPECT_TRUE(tool.waitExit(kWait, code));
        EXPECT_EQ(code, 0u) << args;
        EXPECT_TRUE(copyFile(binDir() + "kestrel.scr", engine()));
    }
    ~RawSaver() { deleteRegTree(key()); }
};

} // namespace pages_test
