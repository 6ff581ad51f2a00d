// The record cipher: known key streams and the properties stores rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/record_cipher.h"

namespace {

std::vector<uint8_t> keyStream(RecordCipher& cipher, std::string_view key, size_t count) {
    std::vector<uint8_t> bytes(count, 0);
    cipher.process(key, bytes.data(), static_cast<int64_t>(bytes.size()), bytes.data());
    return bytes;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(RecordCipherTest, KnownKeyStreams) {
    // The first 16 bytes of key stream, as published in docs/store-format.md.
    struct Case {
        std::string key;
        const char* stream;
    } cases[] = {
        {"Qv7Ln2Rw9Kd4", "eae96ad4162b3005d2ca5a10b72dd616"},
        {"", "6c3296df27493515e814cc67e9bd1014"}, // the default key phrase
        {"abc", "dd3502243269961a140cd518ca319a1a"},
        {"\xff\x80zz", "2a0f0115ddada20c95c494d5d5ea3019"}, // sign-extended characters
    };
    RecordCipher cipher("Hm3Tx8Pb5Zc6");
    for (const Case& c : cases)
        EXPECT_EQ(hex(keyStream(cipher, c.key, 16)), c.stream) << c.key;
}

TEST(RecordCipherTest, KeyStreamWorkedOutByHand) {
    // Key "Kes\xe9" "tr\xf6l" "\xf0abc": high characters where sign extension
    // shows, registers whose top bits the keep masks clear, both branches of A.
    //
    // Loading (each character sign-extended before the OR):
    //   A: 4B, 4B65, 4B6573, then 0xE9 -> FFFFFFE9 covers all:    A = FFFFFFE9
    //   B: 74, 7472, then 0xF6 -> FFFFFFF6, then 6C:              B = FFFFF66C
    //   C: F0 -> FFFFFFF0, then 61, 62, 63:                       C = F0616263
    //   (unsigned characters would give A = 4B6573E9, B = 7472F66C.)
    // Feedback terms mask >> 1: A 5A5E69AF, B 4D2E1F39, C 6370D4EB.
    //
    // Byte 0, outB = B & 1 = 0, outC = C & 1 = 1:
    //   A odd:  A = (FFFFFFE9 ^ 5A5E69AF) | 80000000 = A5A19646
    //           B even: B = 7FFFFB36 & 3FFFFFFF = 3FFFFB36, outB 0  -> bit 0^1 = 1
    //   A even: A = 52D0CB23
    //           C odd:  C = (F0616263 ^ 6370D4EB) | E0000000 = F311B688, outC 1 -> 1
    //   A odd:  A = 888EA28C;  B even: B = 1FFFFD9B, outB 0     -> 1
    //   A even: A = 44475146;  C even: C = 7988DB44 & 1FFFFFFF = 1988DB44, outC 0 -> 0
    //   A even: A = 2223A8A3;  C even: C = 0CC46DA2, outC 0      -> 0
    //   A odd:  A = F87DC10C;  B odd:  B = (1FFFFD9B ^ 4D2E1F39) | C0000000
    //                                    = D2D1E2A2, outB 1    -> 1
    //   A even: A = 7C3EE086;  C even: C = 066236D1, outC 0      -> 1
    //   A even: A = 3E1F7043;  C odd:  C = E512E23A, outC 1      -> 0
    //   bits 1110 0110, first bit highest: E6.
    // Byte 1 takes outB = B & 1 = 0 and outC = C & 1 = 0 afresh (outB was 1):
    //   A odd  (B: D2D1E2A2 even -> 6968F151 & 3FFFFFFF = 2968F151, outB 0) -> 0
    //   A even (C: E512E23A even -> 1289711D, outC 0)                       -> 0
    //   A even (C: 1289711D odd -> F1F9A5F6, outC 1)                        -> 1
    //   A odd  (B: 2968F151 odd -> E446EE68, outB 1)                        -> 0
    //   A even (C: 18FCD2FB, outC 0) -> 1;  A even (C: FB8C0610, outC 1) -> 0
    //   A odd  (B: 32237734, outB 0) -> 1;  A even (C: 1DC60308, outC 0) -> 0
    //   bits 0010 1010: 2A.
    // The fourteen bytes after these come from a separate short script written
    // from the format description in docs/store-format.md, not from this code
    // (it also reproduces the published record key stream and the streams
    // above). The bits the keep masks clear reach the low end of a register
    // only after many shifts: without them the stream first differs in byte 9.
    const std::string key = "Kes\xe9"
                            "tr\xf6l"
                            "\xf0"
                            "abc";
    RecordCipher cipher("Hm3Tx8Pb5Zc6");
    EXPECT_EQ(hex(keyStream(cipher, key, 16)), "e62a0dcb8db151abad9011943505c06d");
}

TEST(RecordCipherTest, KeyEquivalences) {
    RecordCipher cipher("Hm3Tx8Pb5Zc6");
    struct Case {
        const char* key;
        const char* same;
    } cases[] = {
        {"", "Hm3Tx8Pb5Zc6"},                      // empty key: the default phrase
        {"Qv7Ln2Rw9Kd4", "Qv7Ln2Rw9Kd4 and more"}, // characters past twelve are ignored
        {"abc", "abcabcabcabc"},                   // a short key repeats itself
        {"abcde", "abcdeabcdeab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyStream(cipher, c.key, 64), keyStream(cipher, c.same, 64)) << c.key;
    EXPECT_NE(keyStream(cipher, "abc", 64), keyStream(cipher, "abd", 64));
}

TEST(RecordCipherTest, RoundTripInPlaceAndCopy) {
    RecordCipher cipher;
    std::vector<uint8_t> plain(300);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> ciphered(plain.size());
    cipher.process("key", plain.data(), static_cast<int64_t>(plain.size()), ciphered.data());
    EXPECT_NE(ciphered, plain);
    cipher.process("key", ciphered.data(), static_cast<int64_t>(ciphered.size()), ciphered.data());
    EXPECT_EQ(ciphered, plain);
}

TEST(RecordCipherTest, NonPositiveCountDoesNothing) {
    RecordCipher cipher;
    uint8_t byte = 0x5A;
    cipher.process("key", &byte, 0, &byte);
    cipher.process("key", &byte, -3, &byte);
    EXPECT_EQ(byte, 0x5A);
}

TEST(RecordCipherTest, EmptyKeyAndEmptyPhraseUseTheSeeds) {
    RecordCipher cipher{std::string()};
    RecordCipher seeded{std::string(12, '\0')};
    EXPECT_EQ(keyStream(cipher, "", 32), keyStream(seeded, "", 32));
}

TEST(RecordCipherTest, RecordHeads) {
    // Only the first 1024 bytes of a record are enciphered.
    struct Case {
        uint32_t size;
        uint32_t changed;
    } cases[] = {{2000, 1024}, {1024, 1024}, {5, 5}, {0, 0}};
    RecordCipher cipher;
    const std::vector<uint8_t> stream = keyStream(cipher, "rk", 1024);
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.size, 0x33);
        cipherRecordHead(cipher, "rk", data.data(), c.size);
        for (uint32_t i = 0; i < c.size; ++i)
            ASSERT_EQ(data[i], i < c.changed ? (0x33 ^ stream[i]) : 0x33) << c.size << " @" << i;
    }
}

} // namespace
