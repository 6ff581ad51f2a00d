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
