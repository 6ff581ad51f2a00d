#pragma once
// Pictures on their way into a store. The engine shows BMP, GIF, JPEG, PNG and
// JPEG 2000 code-streams as they were drawn; everything else an author brings
// is turned into one of those here, at pack time: JP2 files, WebP, HEIF and
// AVIF, TIFF, and photos whose EXIF orientation says they were taken on their
// side. Pictures the engine shows as they are stay byte for byte.
//
// WebP, HEIF/AVIF and TIFF need libwebp, libheif and libtiff, which only the
// native (Linux) kestrel-pack links (KESTREL_PACK_CONVERT), and camera RAW
// files need LibRaw (KESTREL_PACK_RAW); the Windows build names those formats
// in its refusal. Everything else works in both.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a picture file holds, by its first bytes.
enum class PictureFormat { Unknown, Bmp, Gif, Jpeg, Png, J2k, Jp2, WebP, Heif, Avif, Tiff, Raw };

PictureFormat sniffPictureFormat(const uint8_t* data, size_t size);

// The same for a file: camera RAW files built on TIFF (NEF, ARW, PEF, ...)
// are told from plain TIFF pictures by their file name's extension.
PictureFormat sniffPictureFile(const uint8_t* data, size_t size, const std::string& fileName);

// Whether the file name ends in an extension of a camera RAW format (.cr2,
// .nef, .dng, ...; any case). The rare formats' .x3f, .raw, .bay, .ptx, .pxn
// and .mdc count only while rare RAW formats are allowed.
bool isRawFileName(const std::string& fileName);

// Camera RAW formats that few cameras write and whose parsers are the most
// attacked: Sigma X3F, and every file without a header of the common formats
// (TIFF-based ones, Canon CRW and CR3, Fujifilm RAF, Minolta MRW, ARRIRAW),
// which LibRaw would tell by the file's size alone. They are left out (not
// handed to LibRaw) unless allowed; the setting holds for the whole process
// (kestrel-pack build --allow-rare-raw).
void allowRareRawFormats(bool allow);
bool rareRawFormatsAllowed();

// True when LibRaw may be handed data of this RAW file: a common format's
// header, or any header while rare formats are allowed. Otherwise why says
// what the file is, for "FILE: <why>".
bool rawHeaderAllowed(const uint8_t* data, size_t size, std::string* why = nullptr);

// The date a photo was taken, "YYYY-MM-DD", from the EXIF data of a JPEG or
// a TIFF-based file (TIFF and most RAW files); empty when there is none.
// data may be the first part of the file.
std::string pictureDateTaken(const uint8_t* data, size_t size);

// "JPEG", "WebP", "HEIF", ... ("unknown" for Unknown).
const char* pictureFormatName(PictureFormat format);

// The formats the engine decodes itself (BMP, GIF, JPEG, PNG, J2K code-stream).
bool engineShowsFormat(PictureFormat format);

// Whether this build of kestrel-pack can store a picture of the format; when
// not, why (a sentence fragment for "FILE: <why>").
bool packerReadsFormat(PictureFormat format, std::string* why = nullptr);

// The list of formats this build takes, for messages: "BMP, GIF, ... or TIFF".
const char* packerFormatList();

// --fit WxH: pictures larger than the box are reduced to the largest size with
// their aspect ratio that fits it. Zero: no reduction.
struct FitBox {
    uint32_t width = 0;
    uint32_t height = 0;
    bool active() const { return width != 0 && height != 0; }
};

// "1920x1080" (also with 'X'); each side 16 to 65535.
bool parseFitBox(const std::string& text, FitBox& box);

// What preparePicture did, for reports.
enum class PictureChange { Kept, CodeStream, Converted };

// Why preparePicture refused a picture, for a build's summary.
enum class PictureProblem {
    None,
    NotPicture, // no format this build takes
    NeedsLinux, // a format only the Linux build converts
    Damaged,    // it does not decode
    TooLarge,   // beyond the size or memory the conversion may take
};

// Makes the bytes of a picture file into bytes the engine shows upright and at
// most fit's size: kept as they are when the engine reads the format, no EXIF
// orientation turns it and it fits; a JP2 file whose colours the code-stream
// alone carries becomes that code-stream; anything else is decoded, turned
// upright, reduced to fit and stored as PNG when it has transparency or at
// most 256 colours, else as a JPEG (quality 92). A camera RAW file gives its
// embedded preview or is developed (see fileName). On failure data is
// unchanged, error says what is wrong (the caller names the file) and problem,
// when given, which kind of fault it is. fileName, when given, tells RAW files
// built on TIFF from TIFF pictures.
bool preparePicture(std::vector<uint8_t>& data, const FitBox& fit, std::string& error,
                    PictureChange* change = nullptr, PictureProblem* problem = nullptr,
                    const std::string& fileName = {});

// Makes the libraries ready for preparePicture on several threads at once.
void preparePictureLibraries();
