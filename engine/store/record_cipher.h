#pragma once
// The record cipher: a byte-wise stream cipher over three 32-bit linear
// feedback shift registers. Enciphering and deciphering are the same
// operation. Stores encipher the first 1024 bytes of every record with the
// record key; the constants are part of the content format (docs/store-format.md).
#include <cstdint>
#include <string>
#include <string_view>

// The content format's built-in keys (a build setting, see content_keys.h.in).
std::string_view defaultRecordKey();
std::string_view defaultKeyPhrase();

// Bytes of each record that are enciphered; the rest is stored plain.
inline constexpr uint32_t kCipheredRecordHead = 1024;

class RecordCipher {
public:
    static constexpr uint32_t kSeedA = 0x6D2B79F5;
    static constexpr uint32_t kSeedB = 0x1B873593;
    static constexpr uint32_t kSeedC = 0x3C6EF372;
    static constexpr uint32_t kMaskA = 0xB4BCD35E;
    static constexpr uint32_t kMaskB = 0x9A5C3E72;
    static constexpr uint32_t kMaskC = 0xC6E1A9D6;
    static constexpr uint32_t kFillA = 0x80000000;
    static constexpr uint32_t kFillB = 0xC0000000;
    static constexpr uint32_t kFillC = 0xE0000000;
    static constexpr size_t kKeyLength = 12;

    // The default key phrase is used by setKey when the key is empty.
    RecordCipher();
    explicit RecordCipher(std::string keyPhrase);
    virtual ~RecordCipher();

    // Loads the registers from the key; the result depends only on the key.
    void setKey(std::string_view key);
    // Clocks eight bits and XORs them into the byte.
    void cipherByte(uint8_t& byte);
    // setKey(key), then ciphers count bytes from source into destination
    // (which may be the same buffer). A count of 0 or less does nothing else.
    void process(std::string_view key, const void* source, int64_t count, void* destination);

private:
    bool clockBit();

    std::string keyPhrase_;
    uint32_t a_ = kSeedA, b_ = kSeedB, c_ = kSeedC;
    uint32_t maskA_ = kMaskA, maskB_ = kMaskB, maskC_ = kMaskC;
    uint32_t keepA_ = ~kFillA, keepB_ = ~kFillB, keepC_ = ~kFillC;
    uint32_t fillA_ = kFillA, fillB_ = kFillB, fillC_ = kFillC;
    bool outB_ = false, outC_ = false;
};

// Enciphers (or deciphers) a record's first min(size, 1024) bytes in place,
// as stores hold them.
void cipherRecordHead(RecordCipher& cipher, std::string_view recordKey, void* data, uint32_t size);
