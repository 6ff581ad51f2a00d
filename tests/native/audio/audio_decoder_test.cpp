// Track decoding from memory: WAV read by hand (every chunk checked), MP3,
// Ogg Vorbis and FLAC made at test time with lame, oggenc and flac from a
// generated tone.
#include "audio/audio_decoder.h"
#include "audio/wave_file.h"
#include "tests/native/imaging/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

using imaging_test::haveTool;
using imaging_test::readFile;
using imaging_test::run;
using imaging_test::ScratchDir;
using imaging_test::writeFile;

namespace {

// A sine tone, the same on every channel.
std::vector<int16_t> tone(const PcmFormat& f, uint32_t frames, double hz, double amplitude) {
    // Samples are interleaved, frames times channels long, with every channel of a frame holding
    // the same value.
    std::vector<int16_t> s(size_t{frames} * f.channels);
    for (uint32_t i = 0; i < frames; ++i) {
        // With hz 440 at 44100 Hz one period is about 100.2 frames; lround rounds to the nearest
        // integer, and amplitudes up to 12000 stay well within int16_t.
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * i / f.sampleRate);
        for (uint32_t c = 0; c < f.channels; ++c)
            s[size_t{i} * f.channels + c] = static_cast<int16_t>(std::lround(v));
    }
    return s;
}

// Everything the decoder gives, read in odd-sized pieces.
std::vector<int16_t> decodeAll(AudioDecoder& d) {
    std::vector<int16_t> all;
    // Room for 1000 frames of every channel; read takes a frame count and returns how many frames
    // it wrote.
    std::vector<int16_t> piece(1000 * d.format().channels);
    for (;;) {
        const size_t n = d.read(piece.data(), 1000);
        // A read of zero frames is taken as the end of the track.
        if (n == 0)
            break;
        // Only the n frames just read are kept, n times channels samples.
        all.insert(all.end(), piece.begin(),
                   piece.begin() + static_cast<long>(n * d.format().channels));
    }
    return all;
}

// How alike two signals are: 1 for the same shape, 0 for unrelated ones.
double correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    double ab = 0, aa = 0, bb = 0;
    // The shorter signal sets the length, so a longer decode cannot read past the other signal.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    // Normalised dot product: 1 when one signal is a positive multiple of the other. If either
    // signal is all zero the result is 0 rather than a division by zero.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Writes little-endian values in place at a byte offset, as RIFF headers store them; the vector
// must already be long enough.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
// The 16-bit form keeps only the low two bytes of x.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}

} // namespace

TEST(WaveDecoder, GivesTheStoredSamplesExactly) {
    const struct { PcmFormat format; } cases[] = {{{44100, 2}}, {{22050, 1}}, {{8000, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.sampleRate);
        // 1234 frames at amplitude 12000; the 16-bit WAV must return every one of them unchanged.
        const std::vector<int16_t> samples = tone(c.format, 1234, 440, 12000);
        const std::vector<uint8_t> file = encodeWave(c.format, samples);
        EXPECT_EQ(detectAudioFormat(file.data(), file.size()), AudioFormat::Wave);
        auto d = openAudioDecoder(file.data(), file.size());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->kind(), AudioFormat::Wave);
        EXPECT_EQ(d->format().sampleRate, c.format.sampleRate);
        EXPECT_EQ(d->format().channels, c.format.channels);
        EXPECT_EQ(d->lengthFrames(), 1234u);
        EXPECT_EQ(decodeAll(*d), samples);
        EXPECT_TRUE(checkAudioTrack(file.data(), file.size()));
    }
}

TEST(WaveDecoder, EightBitSamplesAreWidenedAroundTheirMiddle) {
    // Two zero mono samples make 4 data bytes after the 44-byte header, which is exactly room for
    // four 8-bit samples, so the file length stays the same.
    std::vector<uint8_t> file = encodeWave({11025, 1}, std::vector<int16_t>(2, 0));
    // Turn the 16-bit file into an 8-bit one with four samples.
    put16(file, 32, 1);     // block align
    put16(file, 34, 8);     // bits
    // Byte rate for mono 8-bit is the sample rate times 1.
    put32(file, 28, 11025); // bytes per second
    // The data chunk still holds 4 bytes, now four frames.
    put32(file, 40, 4);
    const uint8_t bytes[4] = {0, 128, 255, 64};
    std::memcpy(file.data() + 44, bytes, 4);
    auto d = openAudioDecoder(file.data(), file.size());
    ASSERT_TRUE(d);
    // Each byte b becomes (b - 128) * 256: 0 gives -32768, 128 gives 0, 255 gives 32512 and 64
    // gives -16384.
    EXPECT_EQ(decodeAll(*d), (std::vector<int16_t>{-32768, 0, 32512, -16384}));
}

TEST(WaveDecoder, ChunksAreCheckedAgainstTheData) {
    const std::vector<uint8_t> good = encodeWave({44100, 2}, tone({44100, 2}, 100, 440, 1000));
    // 100 stereo frames at 2 bytes each make 400 data bytes after a 44-byte header.
    ASSERT_EQ(good.size(), 44u + 400u);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool reads;
        uint64_t frames;
    };
    // Offsets in the 44-byte header: 4 RIFF size, 16 fmt size, 20 format tag, 22 channels, 24
    // rate, 32 block align, 34 bits, 40 data size. The partial-frame case claims 398 bytes, which
    // is 99 whole 4-byte frames and 2 bytes over, so 99 frames play.
    const Case cases[] = {
        {"as written", [](auto&) {}, true, 100},
        {"data chunk longer than the file", [](auto& f) { put32(f, 40, 401); }, false, 0},
        {"data chunk size at the limit", [](auto& f) { put32(f, 40, 0xFFFFFFFF); }, false, 0},
        {"format chunk longer than the file", [](auto& f) { put32(f, 16, 0x7FFFFFF0); }, false, 0},
        {"format chunk too short", [](auto& f) { put32(f, 16, 8); }, false, 0},
        {"wrong RIFF size is ignored", [](auto& f) { put32(f, 4, 12); }, true, 100},
        {"partial last frame dropped", [](auto& f) { put32(f, 40, 398); }, true, 99},
        {"no samples", [](auto& f) { put32(f, 40, 0); }, false, 0},
        {"float samples", [](auto& f) { put16(f, 20, 3); }, false, 0},
        {"three channels", [](auto& f) { put16(f, 22, 3); }, false, 0},
        {"no channels", [](auto& f) { put16(f, 22, 0); }, false, 0},
        {"rate too low", [](auto& f) { put32(f, 24, 100); }, false, 0},
        {"rate too high", [](auto& f) { put32(f, 24, 1000000); }, false, 0},
        {"block align not the frame size", [](auto& f) { put16(f, 32, 3); }, false, 0},
        {"24-bit samples", [](auto& f) { put16(f, 34, 24); }, false, 0},
        {"cut inside the header", [](auto& f) { f.resize(30); }, false, 0},
        {"no WAVE tag", [](auto& f) { f[8] = 'X'; }, false, 0},
        {"samples before the format",
         [](auto& f) {
             // Swap the two chunks: data (8 + 400 bytes) first, then fmt.
             std::vector<uint8_t> fmt(f.begin() + 12, f.begin() + 36);
             // The fmt chunk is bytes 12 to 36 (an 8-byte chunk header and a 16-byte body); the
             // data chunk runs from 36 to the end.
             std::vector<uint8_t> data(f.begin() + 36, f.end());
             f.resize(12);
             f.insert(f.end(), data.begin(), data.end());
             f.insert(f.end(), fmt.begin(), fmt.end());
         },
         false, 0},
        {"odd-sized chunk with its pad byte before the data",
         [](auto& f) {
             // A chunk of size 3 is followed by a pad byte so the next chunk starts at an even
             // offset; the decoder has to skip 8 + 3 + 1 bytes to reach the data.
             const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
             f.insert(f.begin() + 36, std::begin(list), std::end(list));
         },
         true, 100},
    };
    // Each case changes its own copy of the good file, and checkAudioTrack must agree with whether
    // the decoder opens.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = good;
        c.change(file);
        auto d = openAudioDecoder(file.data(), file.size());
        EXPECT_EQ(static_cast<bool>(d), c.reads);
        if (d) {
            EXPECT_EQ(d->lengthFrames(), c.frames);
            // The file is stereo, so the decoded samples number twice the frames.
            EXPECT_EQ(decodeAll(*d).size(), c.frames * 2);
        }
        EXPECT_EQ(checkAudioTrack(file.data(), file.size()), c.reads);
    }
}

class EncodedTracks : public ::testing::Test {
protected:
    void SetUp() override {
        // Needs both encoders; SetUp checks for lame and oggenc through KESTREL_REQUIRE_TOOL
        // before any case runs.
        KESTREL_REQUIRE_TOOL(haveTool("lame"), "lame");
        KESTREL_REQUIRE_TOOL(haveTool("oggenc"), "oggenc");
    }
    // Encodes a one-second 440 Hz tone with an encoder command ("%in" and
    // "%out" stand for the files) and returns the encoded bytes.
    std::vector<uint8_t> encode(const PcmFormat& f, const std::string& command) {
        // One second of tone, sampleRate frames; kept in `source` so the test can compare the
        // decoded audio with it.
        source = tone(f, f.sampleRate, 440, 10000);
        const std::string in = dir.path("tone.wav");
        const std::string out = dir.path("tone.out");
        EXPECT_TRUE(writeFile(in, encodeWave(f, source)));
        std::string cmd = command;
        // Each command holds both placeholders once; the paths are put in single quotes for the
        // shell.
        cmd.replace(cmd.find("%in"), 3, "'" + in + "'");
        cmd.replace(cmd.find("%out"), 4, "'" + out + "'");
        EXPECT_TRUE(run(cmd)) << cmd;
        return readFile(out);
    }
    ScratchDir dir;
    std::vector<int16_t> source;
};

TEST_F(EncodedTracks, DecodeToTheirExactLengthAndShape) {
    const struct {
        const char* command;
        PcmFormat format;
        AudioFormat kind;
    } cases[] = {
        {"lame --quiet -b 128 %in %out", {44100, 2}, AudioFormat::Mpeg},
        {"lame --quiet -m m -b 64 %in %out", {22050, 1}, AudioFormat::Mpeg},
        {"lame --quiet --id3v2-only --tt Title -b 96 %in %out", {32000, 2}, AudioFormat::Mpeg},
        {"oggenc -Q -q 3 -o %out %in", {44100, 2}, AudioFormat::OggVorbis},
        {"oggenc -Q -q 1 -o %out %in", {16000, 1}, AudioFormat::OggVorbis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::vector<uint8_t> file = encode(c.format, c.command);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(detectAudioFormat(file.data(), file.size()), c.kind);
        auto d = openAudioDecoder(file.data(), file.size());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->kind(), c.kind);
        EXPECT_EQ(d->format().sampleRate, c.format.sampleRate);
        EXPECT_EQ(d->format().channels, c.format.channels);
        // The encoders record their delay and padding, so that the decoded
        // track has exactly the frames that went in.
        EXPECT_EQ(d->lengthFrames(), c.format.sampleRate);
        const std::vector<int16_t> decoded = decodeAll(*d);
        EXPECT_EQ(decoded.size(), source.size());
        // Lossy formats do not give back the exact samples, so only the shape is compared.
        EXPECT_GT(correlation(decoded, source), 0.95);
        EXPECT_TRUE(checkAudioTrack(file.data(), file.size()));
    }
}

// A cut MP3 plays what is there; libvorbisfile refuses an Ogg stream whose
// end is missing, since it cannot find the stream's length.
TEST_F(EncodedTracks, CutTracksDecodeWhatIsThereOrNotAtAll) {
    const struct {
        const char* command;
        bool opens;
    } cases[] = {{"lame --quiet -b 128 %in %out", true}, {"oggenc -Q -q 3 -o %out %in", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<uint8_t> file = encode({44100, 2}, c.command);
        ASSERT_GT(file.size(), 2000u);
        // Keeps the first half of the file, so the end of the stream is lost.
        file.resize(file.size() / 2);
        auto d = openAudioDecoder(file.data(), file.size());
        ASSERT_EQ(static_cast<bool>(d), c.opens);
        EXPECT_EQ(checkAudioTrack(file.data(), file.size()), c.opens);
        if (!d)
            continue;
        EXPECT_LT(d->lengthFrames(), 44100u);
        // Stereo, so two samples per frame.
        const size_t frames = decodeAll(*d).size() / 2;
        EXPECT_LE(frames, d->lengthFrames());
        // Decoding may fall short of the reported length, but by less than two MPEG audio frames
        // of 1152 samples each.
        EXPECT_GT(frames + 2 * 1152, d->lengthFrames());
    }
}

class FlacTracks : public ::testing::Test {
protected:
    void SetUp() override { KESTREL_REQUIRE_TOOL(haveTool("flac"), "flac"); }

    // Encodes raw little-endian signed samples of `bits` bits (each sample
    // given as an int32_t) with the flac tool.
    std::vector<uint8_t> encode(uint32_t rate, uint32_t channels, uint32_t bits,
                                const std::vector<int32_t>& samples) {
        // Each sample is written as bits / 8 little-endian bytes, low byte first; the cast to
        // uint32_t gives the shift a defined result for negative values, so -1 at 24 bits becomes
        // FF FF FF.
        std::vector<uint8_t> raw;
        for (int32_t v : samples)
            for (uint32_t b = 0; b < bits / 8; ++b)
                raw.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
        const std::string in = dir.path("tone.raw");
        const std::string out = dir.path("tone.flac");
        EXPECT_TRUE(writeFile(in, raw));
        // Raw input has no header, so its layout (endianness, sign, channels, bits and rate) is
        // given on the command line.
        const std::string cmd = "flac --silent --force --force-raw-format --endian=little "
                                "--sign=signed --channels=" +
                                std::to_string(channels) + " --bps=" + std::to_string(bits) +
                                " --sample-rate=" + std::to_string(rate) + " -o '" + out + "' '" +
                                in + "'";
        EXPECT_TRUE(run(cmd)) << cmd;
        return readFile(out);
    }

    // A one-second tone at `bits` bits, and what a 16-bit player should get
    // from it.
    std::vector<uint8_t> toneTrack(uint32_t rate, uint32_t channels, uint32_t bits,
                                   std::vector<int16_t>* expected = nullptr) {
        // The tone is made at 16 bits, then widened or narrowed.
        const std::vector<int16_t> t = tone({rate, channels}, rate, 440, 12000);
        std::vector<int32_t> samples(t.size());
        for (size_t i = 0; i < t.size(); ++i) {
            // The bits below the 16 a player keeps carry a pattern that must
            // be dropped, not rounded into the result.
            if (bits > 16)
                samples[i] =
                    t[i] * (1 << (bits - 16)) + static_cast<int32_t>(i % 251) % (1 << (bits - 16));
            else
                samples[i] = t[i] / (1 << (16 - bits));
        }
        if (expected != nullptr) {
            expected->resize(t.size());
            for (size_t i = 0; i < t.size(); ++i)
                (*expected)[i] =
                    bits >= 16 ? t[i] : static_cast<int16_t>(samples[i] * (1 << (16 - bits)));
        }
        return encode(rate, channels, bits, samples);
    }

    ScratchDir dir;
};

// FLAC is lossless: the decoded track is the samples that went in, brought to
// 16 bits.
TEST_F(FlacTracks, DecodeToTheSamplesThatWentIn) {
    const struct {
        uint32_t rate, channels, bits;
    } cases[] = {{44100, 2, 16}, {22050, 1, 16}, {48000, 2, 24}, {8000, 1, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch, " +
                     std::to_string(c.bits) + " bits");
        std::vector<int16_t> expected;
        const std::vector<uint8_t> file = toneTrack(c.rate, c.channels, c.bits, &expected);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(detectAudioFormat(file.data(), file.size()), AudioFormat::Flac);
        auto d = openAudioDecoder(file.data(), file.size());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->kind(), AudioFormat::Flac);
        EXPECT_EQ(d->format().sampleRate, c.rate);
        EXPECT_EQ(d->format().channels, c.channels);
        EXPECT_EQ(d->lengthFrames(), c.rate);
        // FLAC is lossless, so the decoded samples must match exactly.
        EXPECT_EQ(decodeAll(*d), expected);
        EXPECT_TRUE(checkAudioTrack(file.data(), file.size()));
    }
}

TEST_F(FlacTracks, DamagedOrUnplayableTracksFailCleanly) {
    const std::vector<uint8_t> good = toneTrack(44100, 2, 16);
    ASSERT_GT(good.size(), 10000u);
    // The total sample count: the low 32 bits of the 36 in STREAMINFO, which
    // starts after "fLaC" and its 4-byte block header.
    auto setTotal = [](std::vector<uint8_t>& f, uint64_t total) {
        // Writes the 36-bit count: its top 4 bits go into the low nibble of byte 21, keeping the
        // high nibble, and the low 32 bits go big-endian into bytes 22 to 25. 1 << 35 sets the
        // nibble to 8 and the four bytes to 0.
        f[21] = static_cast<uint8_t>((f[21] & 0xF0) | ((total >> 32) & 0x0F));
        for (int i = 0; i < 4; ++i)
            f[22 + i] = static_cast<uint8_t>(total >> (24 - 8 * i));
    };
    // Where the frames start: after the last metadata block.
    size_t audio = 4;
    // Each metadata block header has a top bit that marks the last block and a 24-bit big-endian
    // length; the walk stops after the last block or when a header would run past the file.
    for (bool last = false; !last && audio + 4 <= good.size();) {
        last = (good[audio] & 0x80) != 0;
        audio += 4 + ((size_t{good[audio + 1]} << 16) | (size_t{good[audio + 2]} << 8) |
                      good[audio + 3]);
    }
    // The byte to be changed, halfway through the audio, must lie well inside the frames.
    ASSERT_LT(audio + 4000, good.size());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool opens;
        bool checks;
        uint64_t fewest, most; // frames decoded when it opens
    };
    // fewest and most bound the frames decoded: a cut or changed file may stop early, a length one
    // longer still decodes the 44100 frames that exist, and a shorter length stops decoding at
    // 1000.
    const Case cases[] = {
        {"as written", [](auto&) {}, true, true, 44100, 44100},
        {"an ID3v1 tag after the last frame",
         [](auto& f) {
             const char tag[] = "TAGTitle";
             // "TAG" with a title and then zero bytes up to 128, the size of an ID3v1 tag.
             f.insert(f.end(), tag, tag + 8);
             f.resize(f.size() + 120, 0);
         },
         true, true, 44100, 44100},
        {"cut in half", [](auto& f) { f.resize(f.size() / 2); }, true, false, 0, 22050},
        // In a frame in the middle: libFLAC would drop it and fill the gap
        // with silence when the next frame reads; the track ends there.
        {"a byte changed in the audio", [&](auto& f) { f[audio + (f.size() - audio) / 2] ^= 0x5A; },
         true, false, 0, 44100 * 3 / 4},
        {"cut inside STREAMINFO", [](auto& f) { f.resize(30); }, false, false, 0, 0},
        {"length not recorded", [&](auto& f) { setTotal(f, 0); }, false, false, 0, 0},
        {"length beyond what the bytes hold", [&](auto& f) { setTotal(f, uint64_t{1} << 35); },
         false, false, 0, 0},
        {"length one longer than the audio", [&](auto& f) { setTotal(f, 44101); }, true, false,
         44100, 44100},
        {"length shorter than the audio", [&](auto& f) { setTotal(f, 1000); }, true, true, 1000,
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = good;
        c.change(file);
        auto d = openAudioDecoder(file.data(), file.size());
        ASSERT_EQ(static_cast<bool>(d), c.opens);
        std::string why;
        // When the check fails, `why` is printed to explain it.
        EXPECT_EQ(checkAudioTrack(file.data(), file.size(), &why), c.checks) << why;
        if (!d)
            continue;
        const size_t frames = decodeAll(*d).size() / 2;
        EXPECT_GE(frames, c.fewest);
        EXPECT_LE(frames, c.most);
        int16_t after[2];
        // After the end, a further read still gives nothing.
        EXPECT_EQ(d->read(after, 1), 0u);
    }
}

TEST_F(FlacTracks, MoreThanTwoChannelsAreRefused) {
    // Three channels of 4000 frames each, half a second at 8000 Hz.
    const std::vector<int32_t> samples(3 * 4000, 100);
    const std::vector<uint8_t> file = encode(8000, 3, 16, samples);
    ASSERT_FALSE(file.empty());
    EXPECT_FALSE(openAudioDecoder(file.data(), file.size()));
    EXPECT_FALSE(checkAudioTrack(file.data(), file.size()));
}

TEST(AudioDecoder, OtherDataIsNotATrack) {
    std::vector<uint8_t> random(5000);
    uint32_t x = 12345;
    for (auto& b : random) {
        // A fixed-seed linear congruential generator, so the bytes are the same on every run; each
        // byte takes bits 16 to 23.
        x = x * 1103515245 + 12345;
        b = static_cast<uint8_t>(x >> 16);
    }
    // The PNG signature followed by zeros.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
    // A JPEG's markers look like MPEG frame syncs.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
    // Padding with 0xFF fills the file with bytes that begin sync patterns.
    jpeg.resize(600, 0xFF);
    // An ID3v2 header whose size field is 10, followed by exactly 10 bytes, so a tag ends the file
    // and no audio follows.
    std::vector<uint8_t> lonelyTag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
    lonelyTag.resize(20, 0);
    // An Ogg page start marked as the beginning of a stream, then only zeros, so there is no
    // Vorbis identification header.
    std::vector<uint8_t> oggNotVorbis = {'O', 'g', 'g', 'S', 0, 2};
    oggNotVorbis.resize(200, 0);
    // The FLAC marker followed only by zeros, with no valid STREAMINFO.
    std::vector<uint8_t> flacMarkerAlone = {'f', 'L', 'a', 'C'};
    flacMarkerAlone.resize(100, 0);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"random bytes", random},
        {"PNG", png},
        {"JPEG", jpeg},
        {"ID3 tag alone", lonelyTag},
        {"Ogg without Vorbis", oggNotVorbis},
        {"FLAC marker alone", flacMarkerAlone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(openAudioDecoder(c.bytes.data(), c.bytes.size()));
        std::string why;
        EXPECT_FALSE(checkAudioTrack(c.bytes.data(), c.bytes.size(), &why));
        // Every refusal comes with a reason.
        EXPECT_FALSE(why.empty());
    }
}
