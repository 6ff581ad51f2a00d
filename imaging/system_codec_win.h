// The system's imaging codecs reading a picture held in memory.
#pragma once

#include "framework/com_ref.h"

#include <windows.h>

#include <wincodec.h>

#include <cstddef>
#include <cstdint>
#include <limits>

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
