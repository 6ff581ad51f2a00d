/*
 * Reads orientation and date taken through the Windows Imaging Component. readSystemPictureFacts
 * opens the data's first frame with the system codecs, and readFrameFacts queries it. Orientation
 * comes from the container's EXIF path, then from System.Photo.Orientation. HEIF is read from the
 * codec's own metadata block instead, and JPEG XR is fixed at 1. The date comes from EXIF
 * DateTimeOriginal, then from System.Photo.DateTaken. Variant owns each PROPVARIANT, so every
 * value read is cleared when it goes out of scope.
 */
#include "imaging/picture_metadata_win.h"

#include "imaging/system_codec_win.h"

#include <wincodec.h>
#include <wincodecsdk.h>
#include <windows.h>

#include <cstdio>
#include <limits>
#include <string>

namespace {

// The HEIF codec's own metadata (its WICHeifProperties), and the codec's
// orientation property in it.
const GUID kMetadataFormatHeif = {
    0x817ef3e1, 0x1288, 0x45f4, {0xa8, 0x52, 0x26, 0x0d, 0x9e, 0x7c, 0xce, 0x83}};
constexpr USHORT kHeifOrientation = 1;

// Owns one PROPVARIANT: initialised empty, cleared on destruction, and not copyable, so it is
// never cleared twice.
class Variant {
public:
    Variant() { ::PropVariantInit(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { ::PropVariantClear(&value); }
    PROPVARIANT value;
};

// An orientation 1..8 from a metadata value; 0 for anything else.
int orientationOf(const PROPVARIANT& v) {
    // Only the unsigned and signed integer types are accepted. Zero or negative signed values end
    // as 0, and so do values above 8.
    unsigned long n = 0;
    switch (v.vt) {
    case VT_UI1:
        n = v.bVal;
        break;
    case VT_UI2:
        n = v.uiVal;
        break;
    case VT_UI4:
        n = v.ulVal;
        break;
    case VT_I2:
        n = v.iVal > 0 ? static_cast<unsigned long>(v.iVal) : 0;
        break;
    case VT_I4:
        n = v.lVal > 0 ? static_cast<unsigned long>(v.lVal) : 0;
        break;
    default:
        return 0;
    }
    return n >= 1 && n <= 8 ? static_cast<int>(n) : 0;
}

int queryOrientation(IWICMetadataQueryReader* reader, const wchar_t* query) {
    Variant v;
    if (FAILED(reader->GetMetadataByName(query, &v.value)))
        return 0;
    return orientationOf(v.value);
}

// The HEIF codec's orientation property, from its metadata block.
int heifOrientation(IWICBitmapFrameDecode* frame) {
    // The frame's metadata blocks are searched in order, and the first HEIF-format block that
    // yields the property decides. Blocks whose reader fails or has another format are skipped.
    ComRef<IWICMetadataBlockReader> blocks;
    UINT count = 0;
    if (FAILED(frame->QueryInterface(IID_PPV_ARGS(blocks.out()))) ||
        FAILED(blocks->GetCount(&count)))
        return 0;
    for (UINT i = 0; i < count; ++i) {
        ComRef<IWICMetadataReader> reader;
        GUID format{};
        if (FAILED(blocks->GetReaderByIndex(i, reader.out())) ||
            FAILED(reader->GetMetadataFormat(&format)) || format != kMetadataFormatHeif)
            continue;
        Variant id;
        // The property is looked up by its numeric id as a VT_UI2 key, with no schema.
        id.value.vt = VT_UI2;
        id.value.uiVal = kHeifOrientation;
        Variant value;
        if (SUCCEEDED(reader->GetValue(nullptr, &id.value, &value.value)))
            return orientationOf(value.value);
    }
    return 0;
}

std::string dateOf(const PROPVARIANT& v) {
    if (v.vt == VT_LPSTR && v.pszVal != nullptr)
        return exifDateText(v.pszVal);
    if (v.vt == VT_LPWSTR && v.pwszVal != nullptr) {
        std::string text;
        // Wide text is cut to 64 characters, and non-ASCII characters become '?' before
        // exifDateText parses it.
        for (const wchar_t* p = v.pwszVal; *p != 0 && text.size() < 64; ++p)
            text.push_back(*p < 128 ? static_cast<char>(*p) : '?');
        return exifDateText(text);
    }
    if (v.vt == VT_FILETIME) {
        // The system keeps the date as the camera's local time taken as this
        // machine's; turned back, it gives the camera's day.
        FILETIME local{};
        SYSTEMTIME t{};
        if (!::FileTimeToLocalFileTime(&v.filetime, &local) || !::FileTimeToSystemTime(&local, &t))
            return {};
        char text[16];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
        return text;
    }
    return {};
}

std::string queryDate(IWICMetadataQueryReader* reader, const wchar_t* query) {
    Variant v;
    if (FAILED(reader->GetMetadataByName(query, &v.value)))
        return {};
    return dateOf(v.value);
}

void readFrameFacts(IWICBitmapDecoder* decoder, IWICBitmapFrameDecode* frame, PictureFacts& facts) {
    GUID container{};
    decoder->GetContainerFormat(&container);
    ComRef<IWICMetadataQueryReader> reader;
    frame->GetMetadataQueryReader(reader.out()); // none for formats without metadata
    // JPEG keeps EXIF inside its APP1 segment, so its query paths carry the /app1 prefix.
    const bool jpeg = container == GUID_ContainerFormatJpeg;
    int orientation = 0;
    if (container == GUID_ContainerFormatWmp) {
        orientation = 1; // the JPEG XR codec turns the frame by its container itself
    } else if (container == GUID_ContainerFormatHeif) {
        orientation = heifOrientation(frame);
    } else if (reader.get() != nullptr) {
        orientation =
            queryOrientation(reader.get(), jpeg ? L"/app1/ifd/{ushort=274}" : L"/ifd/{ushort=274}");
        if (orientation == 0)
            orientation = queryOrientation(reader.get(), L"System.Photo.Orientation");
    }
    // No orientation found anywhere means upright (1).
    facts.orientation = orientation != 0 ? orientation : 1;
    if (reader.get() != nullptr) {
        facts.dateTaken = queryDate(reader.get(), jpeg ? L"/app1/ifd/exif/{ushort=36867}"
                                                       : L"/ifd/exif/{ushort=36867}");
        if (facts.dateTaken.empty())
            facts.dateTaken = queryDate(reader.get(), L"System.Photo.DateTaken");
    }
}

} // namespace

bool readSystemPictureFacts(const uint8_t* data, size_t size, PictureFacts& facts) {
    // Sizes beyond the DWORD range are refused before any COM work.
    if (data == nullptr || size == 0 || size > std::numeric_limits<DWORD>::max())
        return false;
    ComScope com;
    if (!com.usable())
        return false;
    ComRef<IWICImagingFactory> factory;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(factory.out()))))
        return false;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    if (!openSystemCodecFrame(factory.get(), data, size, stream, decoder, frame))
        return false;
    // Facts are built in a fresh value and moved in only after the frame has opened. So facts is
    // untouched on every false return and fully replaced on success.
    PictureFacts read;
    read.known = true;
    readFrameFacts(decoder.get(), frame.get(), read);
    facts = std::move(read);
    return true;
}
