// kestrel-pack's container commands, run as the built program: pack, list,
// extract and check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/wave_file.h"
#include "engine/store/content_store.h"
#include "tests/native/imaging/test_files.h"
#include "tests/native/store/store_test_util.h"

using namespace store_test;

#ifdef KESTREL_PACK_PATH

namespace {

class KestrelPackTest : public testing::Test {
protected:
    // Runs the tool with the arguments; its output goes to a file.
    int run(const std::string& args) {
        // Single quotes keep each path one shell argument, and stdout and stderr both go to
        // output_, so output() holds error messages too. The result is std::system's status, which
        // the tests only compare with zero.
        const std::string command =
            std::string("'") + KESTREL_PACK_PATH + "' " + args + " >'" + output_ + "' 2>&1";
        return std::system(command.c_str());
    }
    // Reads back the whole text of the last run; each run truncates the file with '>', so it never
    // holds an earlier run's output.
    std::string output() const {
        std::ifstream in(output_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string quoted(const std::string& name) const { return "'" + dir_.file(name) + "'"; }

    void SetUp() override {
        // The text is 27 characters long, the size the list command must show for info/content.
        writeBytes(dir_.file("content.bin"), bytesOf("twenty-eight bytes of flags"));
        big_.resize(5000);
        // The bytes follow i * 31 + 5 cut to eight bits, e.g. i = 9 gives 284, stored as 28;
        // neighbours differ by 31, so a shifted or shortened extract does not compare equal.
        for (size_t i = 0; i < big_.size(); ++i)
            big_[i] = static_cast<uint8_t>(i * 31 + 5);
        writeBytes(dir_.file("big.bin"), big_);
        writeBytes(dir_.file("empty.bin"), {});
        // Packs three records under two groups, the last one empty; a failed pack stops the test
        // in SetUp and prints the tool's text.
        ASSERT_EQ(run("pack " + quoted("saver.ibx") + " info/content=" + quoted("content.bin") +
                      " 100/0=" + quoted("big.bin") + " 100/1=" + quoted("empty.bin")),
                  0)
            << output();
    }

    TempDir dir_;
    // Built from dir_, so dir_ must stay declared above it: members are initialised in declaration
    // order.
    std::string output_ = dir_.file("output.txt");
    std::vector<uint8_t> big_;
};

TEST_F(KestrelPackTest, PackListExtractCheck) {
    ASSERT_EQ(run("list " + quoted("saver.ibx")), 0) << output();
    const std::string listing = output();
    // Matches the exact spacing of a listing row, so changing a column width breaks these finds.
    EXPECT_NE(listing.find("info         content                          27 no"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("100          0                              5000 no"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("3 entries"), std::string::npos) << listing;

    ASSERT_EQ(run("extract " + quoted("saver.ibx") + " 100 0 " + quoted("out.bin")), 0) << output();
    EXPECT_EQ(readBytes(dir_.file("out.bin")), big_);
    // INFO and Content still find info/content, so extract matches group and name regardless of
    // case.
    ASSERT_EQ(run("extract " + quoted("saver.ibx") + " INFO Content " + quoted("out.bin")), 0);
    EXPECT_EQ(readBytes(dir_.file("out.bin")), bytesOf("twenty-eight bytes of flags"));
    // The empty record overwrites out.bin with a zero-length file.
    ASSERT_EQ(run("extract " + quoted("saver.ibx") + " 100 1 " + quoted("out.bin")), 0);
    EXPECT_TRUE(readBytes(dir_.file("out.bin")).empty());

    ASSERT_EQ(run("check " + quoted("saver.ibx")), 0) << output();
    EXPECT_NE(output().find("OK, 3 entries"), std::string::npos) << output();

    // The engine's reader sees the same bytes.
    ContentStore store;
    // ContentStore, apart from the tool, must read back the packed 5000 bytes of record 100/0
    // unchanged.
    ASSERT_TRUE(store.openPath(dir_.file("saver.ibx"), true));
    std::vector<uint8_t> data(big_.size());
    ASSERT_TRUE(store.readRecordAt("100", 0, data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_EQ(data, big_);
}

TEST_F(KestrelPackTest, KeysAreOptions) {
    // A store packed with --record-key=other still extracts without the key and exits 0, but with
    // other bytes; only extracting with the same key, here given after the command as a separate
    // argument, returns the original.
    ASSERT_EQ(run("--record-key=other pack " + quoted("other.ibx") + " 100/0=" + quoted("big.bin")),
              0);
    ASSERT_EQ(run("extract " + quoted("other.ibx") + " 100 0 " + quoted("out.bin")), 0);
    EXPECT_NE(readBytes(dir_.file("out.bin")), big_);
    ASSERT_EQ(
        run("extract --record-key other " + quoted("other.ibx") + " 100 0 " + quoted("out.bin")),
        0);
    EXPECT_EQ(readBytes(dir_.file("out.bin")), big_);
}

TEST_F(KestrelPackTest, CheckReportsEveryProblem) {
    std::vector<uint8_t> image = readBytes(dir_.file("saver.ibx"));
    // Three separate faults are planted, so check must go on after the first, report each of them
    // and count three.
    image[16 + 41] = 'X';  // the first record's header names another record
    image[16 + 84] = 0x10; // and gives another size
    image.push_back(0);    // a stray byte after the directory
    writeBytes(dir_.file("damaged.ibx"), image);
    EXPECT_NE(run("check " + quoted("damaged.ibx")), 0);
    const std::string report = output();
    EXPECT_NE(report.find("record header names info/Xontent"), std::string::npos) << report;
    EXPECT_NE(report.find("differs from the record header's"), std::string::npos) << report;
    EXPECT_NE(report.find("1 bytes after the directory"), std::string::npos) << report;
    EXPECT_NE(report.find("3 problems"), std::string::npos) << report;

    // Five bytes are too few even for the header, which check reports under the file's name.
    writeBytes(dir_.file("short.ibx"), bytesOf("mstor"));
    EXPECT_NE(run("check " + quoted("short.ibx")), 0);
    EXPECT_NE(output().find("short.ibx: shorter than the 16-byte header"), std::string::npos)
        << output();
}

TEST_F(KestrelPackTest, CheckReportsTracksThatDoNotDecode) {
    // 400 equal samples at 8000 Hz on one channel make a valid track 0, which must not appear in
    // the report.
    const std::vector<int16_t> samples(400, 1234);
    writeBytes(dir_.file("track.wav"), encodeWave({8000, 1}, samples));
    std::vector<uint8_t> cut = encodeWave({8000, 1}, samples);
    cut.resize(cut.size() / 2); // the data chunk claims more than is there
    writeBytes(dir_.file("cut.wav"), cut);
    // Entries of group 104 are checked as tracks, named by their record: 104/1 is raw bytes and
    // 104/2 the cut WAV, two problems in all.
    ASSERT_EQ(run("pack " + quoted("music.mbx") + " 104/0=" + quoted("track.wav") +
                  " 104/1=" + quoted("big.bin") + " 104/2=" + quoted("cut.wav")),
              0)
        << output();
    EXPECT_NE(run("check " + quoted("music.mbx")), 0);
    const std::string report = output();
    EXPECT_EQ(report.find("track 0"), std::string::npos) << report;
    EXPECT_NE(report.find("music.mbx: track 1 (104/1): not a WAV, MP3, Ogg Vorbis or FLAC file"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("music.mbx: track 2 (104/2): looks like WAV but does not decode"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("2 problems"), std::string::npos) << report;

    // A store holding only the good track passes with status 0, so the failure above comes from
    // tracks 1 and 2 alone.
    ASSERT_EQ(run("pack " + quoted("good.mbx") + " 104/0=" + quoted("track.wav")), 0) << output();
    EXPECT_EQ(run("check " + quoted("good.mbx")), 0) << output();
}

TEST_F(KestrelPackTest, CheckDecodesFlacTracksToTheirEnd) {
    // Needs the flac encoder on the machine.
    KESTREL_REQUIRE_TOOL(imaging_test::haveTool("flac"), "flac");
    std::vector<int16_t> samples(8000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i * 37) % 2000) - 1000;
    writeBytes(dir_.file("track.wav"), encodeWave({8000, 1}, samples));
    ASSERT_TRUE(imaging_test::run("flac --silent --no-padding -o " + quoted("track.flac") + " " +
                                  quoted("track.wav")));
    std::vector<uint8_t> cut = readBytes(dir_.file("track.flac"));
    cut.resize(cut.size() / 2); // STREAMINFO promises more samples than remain
    writeBytes(dir_.file("cut.flac"), cut);
    ASSERT_EQ(run("pack " + quoted("music.mbx") + " 104/0=" + quoted("track.flac") +
                  " 104/1=" + quoted("cut.flac")),
              0)
        << output();
    EXPECT_NE(run("check " + quoted("music.mbx")), 0);
    const std::string report = output();
    EXPECT_EQ(report.find("track 0"), std::string::npos) << report;
    EXPECT_NE(report.find("music.mbx: track 1 (104/1): decodes only"), std::string::npos) << report;
    // The trailing newline makes the match exact: one problem, in the singular.
    EXPECT_NE(report.find("1 problem\n"), std::string::npos) << report;

    ASSERT_EQ(run("pack " + quoted("good.mbx") + " 104/0=" + quoted("track.flac")), 0) << output();
    EXPECT_EQ(run("check " + quoted("good.mbx")), 0) << output();
}

// Names and texts of a store made by someone else reach the terminal with
// their control characters escaped: they could otherwise move the cursor,
// retitle the window or worse.
TEST_F(KestrelPackTest, StoreTextReachesTheTerminalEscaped) {
    // Zero bytes fill the info record; the title sits at offset 0 and the publisher at offset 450,
    // where list reads them.
    std::vector<uint8_t> info(600, 0);
    const std::string title = "Sea\x1B]0;owned\x07";
    // The literal is split because a \x escape takes every following hex digit: written as one,
    // \x9B2J would swallow the 2.
    const std::string publisher = "Tide\x9B"
                                  "2J";
    std::copy(title.begin(), title.end(), info.begin());
    std::copy(publisher.begin(), publisher.end(), info.begin() + 450);
    writeBytes(dir_.file("info.bin"), info);
    const std::string name = "100/\x1B[2Jx";
    // The same control-laden name is packed twice; pack accepts it, and check later flags the
    // second as a duplicate of entry 1.
    ASSERT_EQ(run("pack " + quoted("hostile.ibx") + " info/screensaver=" + quoted("info.bin") +
                  " '" + name + "='" + quoted("big.bin") + " '" + name + "='" +
                  quoted("empty.bin")),
              0)
        << output();
    for (const char* command : {"list", "check"}) {
        // The exit status is ignored: check may fail here on the duplicate, and only the text
        // matters.
        run(std::string(command) + " " + quoted("hostile.ibx"));
        const std::string text = output();
        // The cast makes bytes of 0x80 and above compare as large values, so this loop lets them
        // through; the find below is what keeps a raw 0x9B out.
        for (char c : text)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20)
                << command << ": " << text;
        EXPECT_EQ(text.find('\x9B'), std::string::npos) << command;
        // Escaped control bytes appear as a backslash, x and two upper-case hex digits.
        EXPECT_NE(text.find("\\x1B[2Jx"), std::string::npos) << command << ": " << text;
    }
    run("list " + quoted("hostile.ibx"));
    EXPECT_NE(output().find("title: Sea\\x1B]0;owned\\x07\n"), std::string::npos) << output();
    EXPECT_NE(output().find("publisher: Tide\\x9B2J\n"), std::string::npos) << output();
    run("check " + quoted("hostile.ibx"));
    EXPECT_NE(output().find("(100/\\x1B[2Jx): duplicate of entry 1"), std::string::npos)
        << output();
}

TEST_F(KestrelPackTest, ErrorsNameTheFile) {
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"pack " + quoted("new.ibx") + " 100/0=" + quoted("missing.jpg"),
         "missing.jpg: cannot read the file"},
        {"pack " + quoted("new.ibx") + " 100-0=" + quoted("big.bin"), "expected GROUP/NAME=FILE"},
        {"list " + quoted("big.bin"), "big.bin: not a store file"},
        {"list " + quoted("missing.ibx"), "missing.ibx: cannot open the file"},
        {"extract " + quoted("saver.ibx") + " 100 7 " + quoted("out.bin"),
         "saver.ibx: 100/7: no such record"},
        {"frobnicate", "frobnicate: unknown command"},
    };
    for (const Case& c : cases) {
        // Every case must fail with a nonzero status and name the file or argument at fault.
        EXPECT_NE(run(c.args), 0) << c.args;
        EXPECT_NE(output().find(c.message), std::string::npos) << output();
    }
    // Neither failed pack leaves the target or its .part file behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("new.ibx")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("new.ibx.part")));
}

} // namespace

#endif
