// Ownership of COM objects for the code that talks to the system's codecs and
// shell dialogs: one interface pointer, and one thread's membership of COM.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <cstddef>
#include <cstdint>
#include <limits>

// Owns one COM interface pointer.
template <class T> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p_ != nullptr)
            p_->Release();
    }
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// Joins COM for the life of the object when the thread has not joined it yet;
// a thread already in COM (of either kind) is left as it is.
class ComScope {
public:
    explicit ComScope(DWORD model = COINIT_MULTITHREADED)
        : result_(::CoInitializeEx(nullptr, model)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result_))
            ::CoUninitialize();
    }
    // False only when COM cannot be used on this thread at all.
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

// The first frame of a picture held in memory, through the system's codecs:
// the stream, its decoder and the frame, each owned by the caller. False when
// no installed codec reads the bytes.
inline bool openSystemCodecFrame(IWICImagingFactory* factory, const uint8_t* data, size_t size,
                                 ComRef<IWICStream>& stream, ComRef<IWICBitmapDecoder>& decoder,
                                 ComRef<IWICBitmapFrameDecode>& frame) {
    return data != nullptr && size > 0 && size <= std::numeric_limits<DWORD>::max() &&
           SUCCEEDED(factory->CreateStream(stream.out())) &&
           SUCCEEDED(
               stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) &&
           SUCCEEDED(factory->CreateDecoderFromStream(
               stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.out())) &&
           SUCCEEDED(decoder->GetFrame(0, frame.out()));
}
