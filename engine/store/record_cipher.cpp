#include "engine/store/record_cipher.h"

#include <algorithm>
#include <utility>

#include "engine/store/content_keys.h"

std::string_view defaultRecordKey() {
    return KESTREL_RECORD_KEY_TEXT;
}
std::string_view defaultKeyPhrase() {
    return KESTREL_KEY_PHRASE_TEXT;
}

RecordCipher::RecordCipher() : RecordCipher(std::string(defaultKeyPhrase())) {}

RecordCipher::RecordCipher(std::string keyPhrase) : keyPhrase_(std::move(keyPhrase)) {}

RecordCipher::~RecordCipher() = default;

void RecordCipher::setKey(std::string_view key) {
    std::string text(key.empty() ? std::string_view(keyPhrase_) : key);
    // A short key repeats itself up to twelve characters. An empty key with an
    // empty phrase leaves nothing to repeat: the registers then take their seeds.
    for (size_t i = 0; !text.empty() && text.size() < kKeyLength; ++i)
        text.push_back(text[i]);
    text.resize(kKeyLength, '\0');

    // Characters are signed bytes, sign-extended before they are ORed in.
    auto part = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
    };
    for (size_t i = 0; i < 4; ++i) {
        a_ = (a_ << 8) | part(i);
        b_ = (b_ << 8) | part(i + 4);
        c_ = (c_ << 8) | part(i + 8);
    }
    // A zero register would stay zero under the plain shift.
    if (a_ == 0)
        a_ = kSeedA;
    if (b_ == 0)
        b_ = kSeedB;
    if (c_ == 0)
        c_ = kSeedC;
}

namespace {

// Steps one register: an odd register takes the feedback and the fill (it is
// not shifted), an even one shifts right under its keep mask. Returns whether
// the register was odd, which is its output bit.
bool stepRegister(uint32_t& reg, uint32_t mask, uint32_t fill, uint32_t keep) {
    if (reg & 1) {
        reg = (reg ^ (mask >> 1)) | fill;
        return true;
    }
    reg = (reg >> 1) & keep;
    return false;
}

} // namespace

bool RecordCipher::clockBit() {
    // A decides which of B and C moves; the output mixes their last outputs.
    if (stepRegister(a_, maskA_, fillA_, keepA_))
        outB_ = stepRegister(b_, maskB_, fillB_, keepB_);
    else
        outC_ = stepRegister(c_, maskC_, fillC_, keepC_);
    return outB_ != outC_;
}

void RecordCipher::cipherByte(uint8_t& byte) {
    outB_ = (b_ & 1) != 0;
    outC_ = (c_ & 1) != 0;
    unsigned bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 1) | (clockBit() ? 1U : 0U);
    byte = static_cast<uint8_t>(byte ^ bits);
}

void RecordCipher::process(std::string_view key, const void* source, int64_t count,
                           void* destination) {
    setKey(key);
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    for (int64_t i = 0; i < count; ++i) {
        uint8_t byte = in[i];
        cipherByte(byte);
        out[i] = byte;
    }
}

void cipherRecordHead(RecordCipher& cipher, std::string_view recordKey, void* data, uint32_t size) {
    cipher.process(recordKey, data, std::min(size, kCipheredRecordHead), data);
}
