/*
 * Holds a library of pictures in three flat arrays: a shared pool of zero-ended UTF-16 names,
 * folders that each own a contiguous run of pictures, and the pictures themselves. It serves the
 * random and sequential show orders from them. The random order keeps a round through each
 * picture's shown flag and left_, the count still to show, which failed(), countLeft() and
 * nextRandom() keep in step. save() and load() turn the arrays into the little-endian, checksummed
 * file the header lays out, and back. LibraryMerge gathers a walk's folder() and picture() calls
 * into its own pool and lists, and finish() builds a new library in walk order from them and the
 * old one before it replaces out.
 */
#include "engine/show/picture_library.h"

#include "common/natural_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

constexpr uint8_t kMagic[8] = {'K', 'L', 'I', 'B', '\r', '\n', 0x1A, '\n'};
// Fixed bytes of one folder record: root 4, picture count 4 and path length 2; the path's two
// bytes per unit come on top.
constexpr size_t kFolderFixedBytes = 10;  // root, count, length
// Fixed bytes of one picture record: length 2, flags 2, size 8, time 8, then width, height and
// date at 4 each, 32 in all.
constexpr size_t kPictureFixedBytes = 32; // length, flags, size, time, width, height, date
constexpr size_t kChecksumBytes = 4;
// The u16 flags of a picture record pack orientation in the low four bits, the failure code in the
// next four and shown in bit 8; orientation 6, NotAPicture (2) and shown pack as 0x0006 | 0x0020 |
// 0x0100 = 0x0126.
constexpr uint16_t kOrientationBits = 0x000F;
constexpr uint16_t kFailureShift = 4;
constexpr uint16_t kFailureBits = 0x00F0;
constexpr uint16_t kShownBit = 0x0100;

// Builds, at compile time, the byte table for the reflected, table-driven CRC-32 that crc32 runs:
// entry i is i shifted right eight times, folded with the constant after each shift whose low bit
// was set.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

// Writes into a block sized beforehand.
class Writer {
public:
    // No bounds are checked: save() sizes out from the same lengths it then writes, so the cursor
    // ends exactly at the block's end.
    explicit Writer(uint8_t* at) : at_(at) {}
    void bytes(const uint8_t* data, size_t n) {
        std::memcpy(at_, data, n);
        at_ += n;
    }
    // Low byte first; u32 and u64 build on it, so 0x01020304 is written as 04 03 02 01.
    void u16(uint16_t v) {
        at_[0] = static_cast<uint8_t>(v);
        at_[1] = static_cast<uint8_t>(v >> 8);
        at_ += 2;
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    // Writes each unit low byte first, with no length and no terminator; the length field written
    // before it says how many units follow.
    void text(std::u16string_view t) {
        uint8_t* to = at_;
        for (size_t i = 0; i < t.size(); ++i, to += 2) {
            to[0] = static_cast<uint8_t>(t[i]);
            to[1] = static_cast<uint8_t>(t[i] >> 8);
        }
        at_ = to;
    }
    uint8_t* at() const { return at_; }

private:
    uint8_t* at_;
};

// Reads little-endian values from a block; only has() checks bounds, so each caller tests has()
// before reading, as load() does record by record.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // size_ - at_ cannot wrap while at_ stays within size_, which the has() tests before each read
    // keep.
    bool has(size_t n) const { return size_ - at_ >= n; }
    uint16_t u16() {
        const uint16_t v = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    uint64_t u64() {
        const uint64_t lo = u32();
        return lo | (static_cast<uint64_t>(u32()) << 32);
    }
    // Appends n UTF-16 units to pool; false when one is zero.
    bool text(size_t n, std::vector<char16_t>& pool) {
        const size_t start = pool.size();
        // The pool grows first, by n units and a terminator, so `to` is taken after the resize and
        // stays valid; the terminator lets textAt build a view from an offset alone.
        pool.resize(start + n + 1);
        char16_t* to = pool.data() + start;
        const uint8_t* from = data_ + at_;
        at_ += 2 * n;
        bool zero = false;
        for (size_t i = 0; i < n; ++i, from += 2) {
            to[i] = static_cast<char16_t>(from[0] | (from[1] << 8));
            // A zero inside a name would cut it short when textAt reads it back, so the caller
            // refuses the record.
            zero |= to[i] == u'\0';
        }
        to[n] = u'\0';
        return !zero;
    }
    size_t at() const { return at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Splits off the part of rest before the first backslash and leaves rest after it; with no
// backslash the whole of rest is returned and rest becomes empty, so A\B gives A and then B.
std::u16string_view nextComponent(std::u16string_view& rest) {
    const size_t cut = rest.find(u'\\');
    const std::u16string_view part = rest.substr(0, cut);
    rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 1);
    return part;
}

} // namespace

// The register starts as all ones, each byte picks a table entry through the register's low eight
// bits, and the result is inverted; load() compares it with the stored trailing u32.
uint32_t crc32(const uint8_t* data, size_t size) {
    const uint32_t* table = kCrcTable.data();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Compares roots first, then components pairwise; when every compared component is equal the loop
// stops as soon as one path runs out. For A against A\B, after A the first is empty and the second
// still holds B, so A comes first.
bool libraryFolderLess(uint32_t rootA, std::u16string_view a, uint32_t rootB,
                       std::u16string_view b) {
    if (rootA != rootB)
        return rootA < rootB;
    while (!a.empty() && !b.empty()) {
        const std::u16string_view pa = nextComponent(a), pb = nextComponent(b);
        if (naturalNameLess(pa, pb))
            return true;
        if (naturalNameLess(pb, pa))
            return false;
    }
    return a.empty() && !b.empty(); // a folder before its sub-folders
}

// The library.

std::u16string_view PictureLibrary::textAt(uint32_t offset) const {
    // Offsets come from addText or Reader::text, which end each name with a zero, so the view runs
    // up to it; a view stays valid only until pool_ grows again.
    return std::u16string_view(pool_.data() + offset);
}

bool PictureLibrary::addText(std::u16string_view text, uint32_t& offset) {
    // Offsets are u32, so a name whose units and zero would take the pool past 0xFFFFFFFF units is
    // refused and nothing is added.
    if (pool_.size() + text.size() + 1 > 0xFFFFFFFFu)
        return false;
    offset = static_cast<uint32_t>(pool_.size());
    pool_.insert(pool_.end(), text.begin(), text.end());
    pool_.push_back(u'\0');
    return true;
}

std::u16string PictureLibrary::path(size_t index) const {
    if (index >= pictures_.size())
        return {};
    std::u16string path(folderPath(index));
    // A folder path that already ends in a backslash, such as C:\, gets no second one.
    if (!path.empty() && path.back() != u'\\')
        path.push_back(u'\\');
    path += name(index);
    return path;
}

std::u16string_view PictureLibrary::name(size_t index) const {
    return index < pictures_.size() ? textAt(pictures_[index].name) : std::u16string_view();
}

std::u16string_view PictureLibrary::folderPath(size_t index) const {
    return index < pictures_.size() ? textAt(folders_[pictures_[index].folder].name)
                                    : std::u16string_view();
}

uint32_t PictureLibrary::rootOf(size_t index) const {
    return index < pictures_.size() ? folders_[pictures_[index].folder].root : 0;
}

// A linear search over every folder whose path matches exactly, then over that folder's run of
// pictures; the first match is returned.
uint32_t PictureLibrary::find(std::u16string_view folder, std::u16string_view name) const {
    for (const Folder& f : folders_) {
        if (textAt(f.name) != folder)
            continue;
        for (uint32_t i = f.first; i < f.first + f.count; ++i)
            if (textAt(pictures_[i].name) == name)
                return i;
    }
    return kNone;
}

PictureFile PictureLibrary::file(size_t index) const {
    if (index >= pictures_.size())
        return {};
    return {pictures_[index].size, pictures_[index].written};
}

LearnedFacts PictureLibrary::facts(size_t index) const {
    if (index >= pictures_.size())
        return {};
    const Picture& p = pictures_[index];
    return {p.width, p.height, p.orientation, p.dateTaken};
}

PictureFailure PictureLibrary::failure(size_t index) const {
    return index < pictures_.size() ? static_cast<PictureFailure>(pictures_[index].failure)
                                    : PictureFailure::None;
}

bool PictureLibrary::shownThisRound(size_t index) const {
    return index < pictures_.size() && pictures_[index].shown != 0;
}

void PictureLibrary::learned(size_t index, const LearnedFacts& facts) {
    if (index >= pictures_.size())
        return;
    Picture& p = pictures_[index];
    p.width = facts.width;
    p.height = facts.height;
    // Orientations past 8 are stored as 0, not learned, so the value fits its four flag bits and
    // load() accepts the saved file.
    p.orientation = facts.orientation <= 8 ? facts.orientation : 0;
    p.dateTaken = facts.dateTaken;
}

void PictureLibrary::failed(size_t index, PictureFailure why) {
    if (index >= pictures_.size() || why == PictureFailure::None)
        return;
    Picture& p = pictures_[index];
    // left_ counts only showable pictures not yet shown, so it drops only when this picture was
    // one of them; failing an already failed or shown picture leaves it alone.
    if (showable(p) && p.shown == 0)
        --left_;
    p.failure = static_cast<uint8_t>(why);
}

// Recounts left_ from the flags, for a new round, a load or a merge, where no running count can be
// carried over.
void PictureLibrary::countLeft() {
    left_ = 0;
    for (const Picture& p : pictures_)
        if (showable(p) && p.shown == 0)
            ++left_;
}

uint32_t PictureLibrary::draw(uint32_t n, RandomSource& random) const {
    // Two 15-bit draws: a library holds up to a million pictures.
    const auto r =
        (static_cast<uint64_t>(random.next()) << 15) | static_cast<uint64_t>(random.next());
    return static_cast<uint32_t>(r % n);
}

uint32_t PictureLibrary::nextRandom(RandomSource& random) {
    if (left_ == 0) {
        // Every picture has shown: a new round, over the whole library.
        for (Picture& p : pictures_)
            p.shown = 0;
        // If every picture has failed, the recount stays 0 and no round can start.
        countLeft();
        if (left_ == 0)
            return kNone;
    }
    const auto left = static_cast<uint32_t>(left_);
    uint32_t r = draw(left, random);
    // The pictures not yet shown, in library order; r picks one of them. The
    // picture shown last (the end of the last round) is never a round's first.
    const bool avoid = lastShown_ < pictures_.size() && pictures_[lastShown_].shown == 0 &&
                       showable(pictures_[lastShown_]) && left > 1;
    uint32_t picked = kNone;
    // Pass one walks the unshown showable pictures, counting them with seen, and picks the r-th.
    // If that is the picture to avoid, r moves on by 1 plus a draw below left - 1 and wraps: with
    // left 5 and r 2 the new r is 3 to 6 mod 5, so 3, 4, 0 or 1 but never 2, and pass two picks
    // another picture.
    for (uint32_t pass = 0; pass < 2 && picked == kNone; ++pass) {
        uint32_t seen = 0;
        for (uint32_t i = 0; i < pictures_.size(); ++i) {
            const Picture& p = pictures_[i];
            if (!showable(p) || p.shown != 0)
                continue;
            if (seen++ == r) {
                picked = i;
                break;
            }
        }
        if (avoid && picked == lastShown_) {
            r = (r + 1 + draw(left - 1, random)) % left;
            picked = kNone;
        }
    }
    if (picked == kNone)
        return kNone;
    // Marking it shown and lowering left_ keeps the count equal to the unshown showable pictures.
    pictures_[picked].shown = 1;
    --left_;
    lastShown_ = picked;
    return picked;
}

uint32_t PictureLibrary::nextSequential() {
    const size_t n = pictures_.size();
    // Starts after place_, or at 0 with no place; n tries wrap round once and the last try is
    // place_ itself, so a lone showable picture shows again. With n 3 and place_ 2 the tries are
    // 0, 1, 2.
    size_t at = place_ < n ? place_ + 1 : 0;
    for (size_t tried = 0; tried < n; ++tried, ++at) {
        if (at >= n)
            at = 0;
        if (showable(pictures_[at])) {
            place_ = static_cast<uint32_t>(at);
            return place_;
        }
    }
    // Also reached with an empty library, where the loop does not run.
    return kNone;
}

void PictureLibrary::clear() {
    pool_.clear();
    folders_.clear();
    pictures_.clear();
    place_ = kNone;
    lastShown_ = kNone;
    left_ = 0;
}

// Counts capacities, not sizes, so reserved but unused room is included.
size_t PictureLibrary::bytesHeld() const {
    return pool_.capacity() * sizeof(char16_t) + folders_.capacity() * sizeof(Folder) +
           pictures_.capacity() * sizeof(Picture);
}

size_t PictureLibrary::nameBytes() const {
    size_t units = 0;
    for (const Picture& p : pictures_)
        units += textAt(p.name).size() + 1;
    return units * sizeof(char16_t);
}

bool PictureLibrary::save(std::vector<uint8_t>& out) const {
    out.clear();
    try {
        // Sizes the whole file first: 32 header and 4 checksum bytes, 10 plus two per unit for
        // each folder, 32 plus two per unit for each picture. One folder C:\A (4 units) with one
        // picture x.jpg (5 units) comes to 36 + 18 + 42 = 96 bytes, 60 of them body.
        size_t bytes = kHeaderBytes + kChecksumBytes;
        for (const Folder& f : folders_)
            bytes += kFolderFixedBytes + textAt(f.name).size() * 2;
        for (const Picture& p : pictures_)
            bytes += kPictureFixedBytes + textAt(p.name).size() * 2;
        out.resize(bytes);
        Writer w(out.data());
        // The 8 magic bytes and the six u32 fields after them fill the header's 32 bytes.
        w.bytes(kMagic, sizeof kMagic);
        w.u32(kVersion);
        w.u32(static_cast<uint32_t>(folders_.size()));
        w.u32(static_cast<uint32_t>(pictures_.size()));
        w.u32(place_);
        w.u32(lastShown_);
        w.u32(static_cast<uint32_t>(bytes - kHeaderBytes - kChecksumBytes));
        for (const Folder& f : folders_) {
            const std::u16string_view path = textAt(f.name);
            w.u32(f.root);
            w.u32(f.count);
            // Lengths are written as u16; names are held to kMaxNameUnits, 32767, whenever they
            // are loaded or listed, so the cast keeps them.
            w.u16(static_cast<uint16_t>(path.size()));
            w.text(path);
        }
        for (const Picture& p : pictures_) {
            const std::u16string_view name = textAt(p.name);
            w.u16(static_cast<uint16_t>(name.size()));
            w.u16(static_cast<uint16_t>((p.orientation & kOrientationBits) |
                                        (p.failure << kFailureShift) |
                                        (p.shown != 0 ? kShownBit : 0)));
            w.u64(p.size);
            w.u64(p.written);
            w.u32(p.width);
            w.u32(p.height);
            w.u32(p.dateTaken);
            w.text(name);
        }
        // The checksum covers every byte before it, header included, and ends the block.
        w.u32(crc32(out.data(), bytes - kChecksumBytes));
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    return true;
}

LibraryLoad PictureLibrary::load(const uint8_t* data, size_t size) {
    // Clearing first leaves the library empty on every early return.
    clear();
    // The magic is checked before anything else, so a file of another kind reports Foreign rather
    // than Damaged.
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return LibraryLoad::Foreign;
    if (size < kHeaderBytes + kChecksumBytes)
        return LibraryLoad::Damaged;
    // The size check above makes the version and the five counts after the magic readable: 8 + 6 ×
    // 4 = 32 bytes.
    Reader r(data + sizeof kMagic, size - sizeof kMagic);
    if (r.u32() != kVersion)
        return LibraryLoad::Outdated;
    const uint32_t folderCount = r.u32();
    const uint32_t pictureCount = r.u32();
    const uint32_t place = r.u32();
    const uint32_t lastShown = r.u32();
    const uint32_t bodyBytes = r.u32();
    // Counts are bounded before any size is taken from them.
    if (folderCount > kMaxFolders || pictureCount > kMaxPictures)
        return LibraryLoad::TooLarge;
    // The stored body size must match the file's length exactly, so a cut or padded file fails
    // here before the checksum is computed.
    if (size - kHeaderBytes - kChecksumBytes != bodyBytes)
        return LibraryLoad::Damaged;
    Reader check(data + size - kChecksumBytes, kChecksumBytes);
    if (check.u32() != crc32(data, size - kChecksumBytes))
        return LibraryLoad::Damaged;
    // Every record takes its fixed bytes: counts the body cannot hold are
    // refused before anything is sized from them.
    if (uint64_t{folderCount} * kFolderFixedBytes + uint64_t{pictureCount} * kPictureFixedBytes >
        bodyBytes)
        return LibraryLoad::Damaged;
    // The body starts after the header and ends before the checksum; every record read below
    // checks has() against it.
    Reader body(data + kHeaderBytes, bodyBytes);
    // Every failing return inside goes through damaged(), so partly filled arrays are cleared.
    const auto damaged = [this] {
        clear();
        return LibraryLoad::Damaged;
    };
    LibraryLoad result = LibraryLoad::Damaged;
    try {
        folders_.reserve(folderCount);
        pictures_.reserve(pictureCount);
        // Names are at most the body's bytes less the fixed parts, plus their ends.
        pool_.reserve((bodyBytes - folderCount * kFolderFixedBytes -
                       pictureCount * size_t{kPictureFixedBytes}) /
                          2 +
                      folderCount + pictureCount);
        // listed sums the folders' counts; each folder's first is the sum before it, capped at
        // 0xFFFFFFFF, and the total must equal pictureCount afterwards, so the runs cover the
        // pictures with no gap or overlap.
        uint64_t listed = 0;
        for (uint32_t i = 0; i < folderCount; ++i) {
            if (!body.has(kFolderFixedBytes))
                return damaged();
            Folder f{};
            f.root = body.u32();
            f.count = body.u32();
            const uint16_t length = body.u16();
            f.first = static_cast<uint32_t>(std::min<uint64_t>(listed, 0xFFFFFFFFu));
            listed += f.count;
            f.name = static_cast<uint32_t>(pool_.size());
            if (length == 0 || length > kMaxNameUnits || !body.has(size_t{length} * 2) ||
                !body.text(length, pool_))
                return damaged();
            folders_.push_back(f);
        }
        if (listed != pictureCount)
            return damaged();
        uint32_t folder = 0;
        for (uint32_t i = 0; i < pictureCount; ++i) {
            // Moves past folders whose run has ended, empty ones included, so p.folder is the
            // folder whose run holds i; with counts 2, 0, 1, picture 2 belongs to folder 2.
            while (folder < folderCount && folders_[folder].first + folders_[folder].count <= i)
                ++folder;
            if (!body.has(kPictureFixedBytes))
                return damaged();
            Picture p{};
            p.folder = folder;
            const uint16_t length = body.u16();
            const uint16_t flags = body.u16();
            p.size = body.u64();
            p.written = body.u64();
            p.width = body.u32();
            p.height = body.u32();
            p.dateTaken = body.u32();
            p.orientation = static_cast<uint8_t>(flags & kOrientationBits);
            p.failure = static_cast<uint8_t>((flags & kFailureBits) >> kFailureShift);
            p.shown = (flags & kShownBit) != 0 ? 1 : 0;
            // Values save() never writes mark the file as damaged: an orientation above 8, a
            // failure past Last or any bit outside the three fields.
            if (p.orientation > 8 || p.failure > static_cast<uint8_t>(PictureFailure::Last) ||
                (flags & ~(kOrientationBits | kFailureBits | kShownBit)) != 0)
                return damaged();
            p.name = static_cast<uint32_t>(pool_.size());
            if (length == 0 || length > kMaxNameUnits || !body.has(size_t{length} * 2) ||
                !body.text(length, pool_))
                return damaged();
            pictures_.push_back(p);
        }
        // The body must be used up exactly, and a stored place or last picture must be kNone or a
        // picture that exists, since both index pictures_ later.
        if (body.at() != bodyBytes || (place != kNone && place >= pictureCount) ||
            (lastShown != kNone && lastShown >= pictureCount))
            return damaged();
        place_ = place;
        lastShown_ = lastShown;
        // left_ is not stored in the file; it is rebuilt from the shown flags.
        countLeft();
        result = LibraryLoad::Loaded;
    } catch (const std::bad_alloc&) {
        clear();
        result = LibraryLoad::NoMemory;
    }
    return result;
}

// Merging a walk.

LibraryMerge::LibraryMerge(const PictureLibrary& old) : old_(old) {
    try {
        // Maps each old folder path to its number with views into old's pool, so old must not
        // change until the merge is finished. Running out of memory here makes every later call
        // fail.
        oldFolders_.reserve(old.folders_.size());
        for (uint32_t i = 0; i < old.folders_.size(); ++i)
            oldFolders_.emplace(old.textAt(old.folders_[i].name), i);
        folderListed_.assign(old.folders_.size(), false);
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
}

std::u16string_view LibraryMerge::textAt(uint32_t offset) const {
    return std::u16string_view(pool_.data() + offset);
}

bool LibraryMerge::addText(std::u16string_view text, uint32_t& offset) {
    if (pool_.size() + text.size() + 1 > 0xFFFFFFFFu)
        return false;
    offset = static_cast<uint32_t>(pool_.size());
    pool_.insert(pool_.end(), text.begin(), text.end());
    pool_.push_back(u'\0');
    return true;
}

bool LibraryMerge::folder(uint32_t root, std::u16string_view path) {
    if (failed_ || full_)
        return false;
    if (path.empty() || path.size() > PictureLibrary::kMaxNameUnits ||
        path.find(u'\0') != std::u16string_view::npos)
        return true; // a path no file could hold: nothing of it is kept
    // Reaching the folder bound sets full_, after which folder() and picture() refuse everything.
    if (listed_.size() >= PictureLibrary::kMaxFolders) {
        full_ = true;
        return false;
    }
    try {
        // oldNames_ holds only the folder listed last, so it is emptied for each new folder, a
        // repeated listing included.
        oldNames_.clear();
        // The folder's items start at the current end of items_; its count grows as picture() adds
        // to it.
        Listed l{root, 0, PictureLibrary::kNone, static_cast<uint32_t>(items_.size()), 0};
        const auto it = oldFolders_.find(path);
        if (it != oldFolders_.end()) {
            if (folderListed_[it->second]) {
                // Listed twice: the first listing stands.
                listed_.push_back({root, PictureLibrary::kNone, PictureLibrary::kNone, 0, 0});
                return true;
            }
            folderListed_[it->second] = true;
            l.oldFolder = it->second;
            const auto& f = old_.folders_[it->second];
            // The old folder's picture names, mapped to their old index, so picture() can match
            // what the walk finds by name.
            oldNames_.reserve(f.count);
            for (uint32_t i = f.first; i < f.first + f.count; ++i)
                oldNames_.emplace(old_.textAt(old_.pictures_[i].name), i);
        }
        if (!addText(path, l.path)) {
            failed_ = true;
            return false;
        }
        listed_.push_back(l);
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return false;
    }
    return true;
}

bool LibraryMerge::picture(std::u16string_view name, const PictureFile& file) {
    // Pictures belong to the folder listed last; before any folder, one is refused.
    if (failed_ || full_ || listed_.empty())
        return false;
    Listed& l = listed_.back();
    // A folder listed a second time has path kNone, so its pictures are dropped, as are names no
    // file could hold; true keeps the walk going.
    if (l.path == PictureLibrary::kNone || name.empty() ||
        name.size() > PictureLibrary::kMaxNameUnits ||
        name.find(u'\0') != std::u16string_view::npos)
        return true;
    if (items_.size() >= PictureLibrary::kMaxPictures) {
        full_ = true;
        return false;
    }
    try {
        // oldIndex stays kNone unless the name matches an old picture of the same folder.
        Item item{file, 0, PictureLibrary::kNone};
        if (l.oldFolder != PictureLibrary::kNone) {
            const auto it = oldNames_.find(name);
            if (it != oldNames_.end()) {
                item.oldIndex = it->second;
                oldNames_.erase(it); // a name listed twice is new the second time
            }
        }
        if (!addText(name, item.name)) {
            failed_ = true;
            return false;
        }
        items_.push_back(item);
        ++l.count;
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return false;
    }
    return true;
}

// Builds the merged library in a local and moves it into out only at the end, after every read of
// old_, so out may be the old library itself and a failure at any point leaves out as it was.
bool LibraryMerge::finish(bool walkEnded, PictureLibrary& out) {
    if (failed_)
        return false;
    using Folder = PictureLibrary::Folder;
    using Picture = PictureLibrary::Picture;
    constexpr uint32_t kNone = PictureLibrary::kNone;
    // Each folder of the merged library: one listed (its number in listed_)
    // or, when the walk did not end, one of the old library it did not reach.
    struct Source {
        uint32_t root;
        std::u16string_view path;
        uint32_t listed; // kNone: the old folder's pictures as they were
        uint32_t oldFolder;
    };
    PictureLibrary merged;
    MergeCounts counts;
    try {
        // A walk stopped part-way may have stopped inside its last folder:
        // the pictures of it not listed yet stay.
        if (!walkEnded && !listed_.empty() && listed_.back().oldFolder != kNone) {
            Listed& l = listed_.back();
            // What remains in oldNames_ are old pictures of that folder the walk had not listed
            // when it stopped; they become items with their old size and time, so they count as
            // kept.
            for (const auto& [name, index] : oldNames_) {
                Item item{{old_.pictures_[index].size, old_.pictures_[index].written}, 0, index};
                if (!addText(name, item.name))
                    return false;
                items_.push_back(item);
                ++l.count;
            }
            oldNames_.clear();
        }
        std::vector<Source> sources;
        sources.reserve(listed_.size() + old_.folders_.size());
        // The sources are the listed folders first, in listing order, then the old folders the
        // walk never listed.
        for (uint32_t i = 0; i < listed_.size(); ++i)
            if (listed_[i].path != kNone)
                sources.push_back({listed_[i].root, textAt(listed_[i].path), i, kNone});
        for (uint32_t i = 0; i < old_.folders_.size(); ++i) {
            if (folderListed_[i])
                continue;
            // When the walk ended, an old folder it did not list is gone, and each of its pictures
            // counts as removed.
            if (walkEnded) {
                counts.removed += old_.folders_[i].count;
                continue;
            }
            const Folder& f = old_.folders_[i];
            sources.push_back({f.root, old_.textAt(f.name), kNone, i});
        }
        std::stable_sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
            return libraryFolderLess(a.root, a.path, b.root, b.path);
        });
        // The same folder listed twice under different roots: the first stands.
        sources.erase(
            std::unique(sources.begin(), sources.end(),
                        [](const Source& a, const Source& b) { return a.path == b.path; }),
            sources.end());

        // A sizing pass before reserving: the listed items and pool_ as they stand, plus the
        // pictures, names and path of each old folder kept whole.
        size_t pictures = items_.size(), units = pool_.size();
        for (const Source& s : sources) {
            if (s.listed != kNone)
                continue;
            const Folder& of = old_.folders_[s.oldFolder];
            pictures += of.count;
            for (uint32_t i = of.first; i < of.first + of.count; ++i)
                units += old_.textAt(old_.pictures_[i].name).size() + 1;
            units += s.path.size() + 1;
        }
        merged.pictures_.reserve(pictures);
        merged.folders_.reserve(sources.size());
        merged.pool_.reserve(units);
        // oldToNew maps each old picture to its new index, kNone when it is dropped; the removed
        // counts, the place and the last shown picture are worked out from it.
        std::vector<uint32_t> oldToNew(old_.pictures_.size(), kNone);
        std::vector<uint32_t> order;
        for (const Source& s : sources) {
            // A folder's run starts at the current end of merged.pictures_; its count is set once
            // its pictures are in.
            Folder f{s.root, 0, static_cast<uint32_t>(merged.pictures_.size()), 0};
            if (!merged.addText(s.path, f.name))
                return false;
            const auto folderNumber = static_cast<uint32_t>(merged.folders_.size());
            if (s.listed == kNone) {
                const Folder& of = old_.folders_[s.oldFolder];
                for (uint32_t i = of.first; i < of.first + of.count; ++i) {
                    // Pictures of an unreached folder keep everything, shown flag and learned
                    // facts included, and take only the new folder number and a name offset in the
                    // new pool.
                    Picture p = old_.pictures_[i];
                    p.folder = folderNumber;
                    if (!merged.addText(old_.textAt(old_.pictures_[i].name), p.name))
                        return false;
                    oldToNew[i] = static_cast<uint32_t>(merged.pictures_.size());
                    merged.pictures_.push_back(p);
                    ++counts.kept;
                }
            } else {
                const Listed& l = listed_[s.listed];
                order.resize(l.count);
                for (uint32_t k = 0; k < l.count; ++k)
                    order[k] = l.first + k;
                // Orders a listed folder's items by natural name; items added for a stopped walk
                // come after the listed ones, so the order may then need sorting.
                const auto byName = [this](uint32_t a, uint32_t b) {
                    return naturalNameLess(textAt(items_[a].name), textAt(items_[b].name));
                };
                // The walk lists a folder in name order already.
                if (!std::is_sorted(order.begin(), order.end(), byName))
                    std::stable_sort(order.begin(), order.end(), byName);
                for (const uint32_t k : order) {
                    const Item& item = items_[k];
                    Picture p{};
                    // A matched old picture is copied whole; only when its size or time written
                    // differs are its facts and failure cleared.
                    if (item.oldIndex != kNone) {
                        p = old_.pictures_[item.oldIndex];
                        if (p.size != item.file.size || p.written != item.file.written) {
                            // Another file under the old name: nothing learned holds.
                            p.width = p.height = p.dateTaken = 0;
                            p.orientation = 0;
                            p.failure = 0;
                            ++counts.updated;
                        } else {
                            ++counts.kept;
                        }
                        oldToNew[item.oldIndex] = static_cast<uint32_t>(merged.pictures_.size());
                    } else {
                        // A new picture starts from Picture{}: no facts, no failure, not shown in
                        // the round.
                        ++counts.added;
                    }
                    p.size = item.file.size;
                    p.written = item.file.written;
                    p.folder = folderNumber;
                    if (!merged.addText(textAt(item.name), p.name))
                        return false;
                    merged.pictures_.push_back(p);
                }
                // Old pictures of this folder that no item matched are counted as removed.
                if (l.oldFolder != kNone) {
                    const Folder& of = old_.folders_[l.oldFolder];
                    for (uint32_t i = of.first; i < of.first + of.count; ++i)
                        if (oldToNew[i] == kNone)
                            ++counts.removed;
                }
            }
            f.count = static_cast<uint32_t>(merged.pictures_.size()) - f.first;
            merged.folders_.push_back(f);
        }
        // The sequential place follows its picture; when that is gone, the
        // show goes on with the first picture after it that is still there.
        if (old_.place_ < old_.pictures_.size()) {
            // next is the first old picture from place_ on that survives. If the place itself
            // survives, the place follows it. Otherwise the place goes one before next, so
            // nextSequential shows next: old place 5 gone and old 6 now at 4 gives place 3. When
            // nothing after it survives, or next is 0, the place is kNone and the show starts at
            // 0.
            uint32_t next = kNone;
            for (size_t i = old_.place_; i < old_.pictures_.size() && next == kNone; ++i)
                next = oldToNew[i];
            if (next == kNone)
                merged.place_ = kNone;
            else if (oldToNew[old_.place_] == next)
                merged.place_ = next;
            else
                merged.place_ = next == 0 ? kNone : next - 1;
        }
        // The random order's last picture follows it too, and becomes kNone when that picture was
        // dropped.
        if (old_.lastShown_ < old_.pictures_.size())
            merged.lastShown_ = oldToNew[old_.lastShown_];
    } catch (const std::bad_alloc&) {
        return false;
    }
    // left_ is recounted from the merged shown flags, so added pictures join the running round.
    merged.countLeft();
    out = std::move(merged);
    // The counts are kept only when the merge succeeds.
    counts_ = counts;
    return true;
}
