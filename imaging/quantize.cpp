// Colour reduction: the octree quantizer that picks a table for an image, and
// the reduction of a 24-bit image to 8 bits against a given table.
#include "imaging/alloc_guard.h"
#include "imaging/image.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

// Gervautz-Purgathofer octree: colours are inserted down to depth 8; whenever
// more than maxColors leaves exist, the deepest most recently split node is
// folded into a leaf. Nodes live in a pool with a free list, so memory stays
// proportional to the colours kept, not to the pixels seen.
class Octree {
public:
    explicit Octree(unsigned maxColors) : maxColors_(maxColors) {
        nodes_.emplace_back(); // root
    }

    void add(uint8_t r, uint8_t g, uint8_t b) {
        int32_t node = 0;
        for (int level = 0; level < 8; ++level) {
            if (nodes_[node].leaf) {
                break;
            }
            int shift = 7 - level;
            int child = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
            int32_t next = nodes_[node].children[child];
            if (next < 0) {
                next = allocate(level + 1);
                nodes_[node].children[child] = next;
                ++nodes_[node].childCount;
            }
            node = next;
        }
        Node& n = nodes_[node];
        n.red += r;
        n.green += g;
        n.blue += b;
        ++n.count;
        while (leaves_ > maxColors_) {
            reduce();
        }
    }

    void colors(std::vector<RgbQuad>& out) const { collect(0, out); }

private:
    struct Node {
        uint64_t red = 0, green = 0, blue = 0, count = 0;
        int32_t children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        int32_t childCount = 0;
        bool leaf = false;
    };

    int32_t allocate(int level) {
        int32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
            nodes_[index] = Node{};
        } else {
            index = static_cast<int32_t>(nodes_.size());
            nodes_.emplace_back();
        }
        if (level == 8) {
            nodes_[index].leaf = true;
            ++leaves_;
        } else {
            reducible_[level].push_back(index);
        }
        return index;
    }

    void reduce() {
        int level = 7;
        while (level > 0 && reducible_[level].empty()) {
            --level;
        }
        if (reducible_[level].empty()) {
            return;
        }
        int32_t index = reducible_[level].back();
        reducible_[level].pop_back();
        Node& n = nodes_[index];
        for (int32_t& child : n.children) {
            if (child >= 0) {
                // Children of a node on the deepest reducible level are leaves.
                Node& c = nodes_[child];
                n.red += c.red;
                n.green += c.green;
                n.blue += c.blue;
                n.count += c.count;
                free_.push_back(child);
                child = -1;
                --leaves_;
            }
        }
        n.leaf = true;
        n.childCount = 0;
        ++leaves_;
    }

    void collect(int32_t index, std::vector<RgbQuad>& out) const {
        const Node& n = nodes_[index];
        if (n.leaf) {
            if (n.count > 0) {
                out.push_back({static_cast<uint8_t>((n.blue + n.count / 2) / n.count),
                               static_cast<uint8_t>((n.green + n.count / 2) / n.count),
                               static_cast<uint8_t>((n.red + n.count / 2) / n.count), 0});
            }
            return;
        }
        for (int32_t child : n.children) {
            if (child >= 0) {
                collect(child, out);
            }
        }
    }

    unsigned maxColors_;
    unsigned leaves_ = 0;
    std::vector<Node> nodes_;
    std::vector<int32_t> free_;
    std::vector<int32_t> reducible_[8];
};

// Nearest table entry by squared distance, remembered per colour seen.
class NearestColor {
public:
    explicit NearestColor(const ColorTable& table) : table_(table) {}

    uint8_t find(int r, int g, int b) {
        uint32_t key = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
        auto it = cache_.find(key);
        if (it != cache_.end()) {
            return it->second;
        }
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 0; i < 256; ++i) {
            int dr = r - table_[i].red;
            int dg = g - table_[i].green;
            int db = b - table_[i].blue;
            int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        uint8_t index = static_cast<uint8_t>(best);
        if (cache_.size() < (1u << 20)) {
            cache_.emplace(key, index);
        }
        return index;
    }

private:
    const ColorTable& table_;
    std::unordered_map<uint32_t, uint8_t> cache_;
};

} // namespace

bool octreeQuantize(const Image& image, unsigned maxColors, std::vector<RgbQuad>& colors) {
    colors.clear();
    if (!image.isValid() || maxColors < 1 || maxColors > 256) {
        return false;
    }
    // Folding one node can replace up to eight leaves by one, so keeping the
    // count at or below maxColors needs room for eight more while inserting;
    // the final reduction brings it back.
    const bool built = guardAllocation([&] {
        Octree tree(std::max(maxColors, 8u));
        for (uint32_t y = 0; y < image.height(); ++y) {
            for (uint32_t x = 0; x < image.width(); ++x) {
                RgbQuad c = image.pixelColor(x, y);
                tree.add(c.red, c.green, c.blue);
            }
        }
        tree.colors(colors);
        return true;
    });
    if (!built) {
        colors.clear();
        return false;
    }
    if (colors.size() > maxColors) {
        // Only possible for maxColors below 8: keep the first ones.
        colors.resize(maxColors);
    }
    return !colors.empty();
}

bool Image::reduceTo8Bits(const ColorTable& table, bool errorDiffusion) {
    if (!isValid()) {
        return false;
    }
    if (bpp_ == 8 && !raiseTo24Bits()) {
        return false;
    }
    return guardAllocation([&] { return reduceRaised(table, errorDiffusion); });
}

bool Image::reduceRaised(const ColorTable& table, bool errorDiffusion) {
    Image out;
    if (!out.create(width_, height_, 8)) {
        return false;
    }
    out.setColorTable(table);
    out.setSourceSize(sourceWidth_, sourceHeight_);
    NearestColor nearest(table);
    const size_t w = width_;
    // Floyd-Steinberg: errors of the current and the next row, per channel,
    // with a guard pixel on either side.
    std::vector<int> current((w + 2) * 3, 0);
    std::vector<int> next((w + 2) * 3, 0);
    for (uint32_t y = 0; y < height_; ++y) {
        const uint8_t* src = row(y);
        uint8_t* dst = out.row(y);
        std::fill(next.begin(), next.end(), 0);
        for (size_t x = 0; x < w; ++x) {
            int v[3];
            for (int ch = 0; ch < 3; ++ch) {
                int e = errorDiffusion ? current[(x + 1) * 3 + ch] : 0;
                v[ch] = std::clamp(src[3 * x + ch] + (e >= 0 ? (e + 8) / 16 : -((-e + 8) / 16)), 0,
                                   255);
            }
            uint8_t index = nearest.find(v[2], v[1], v[0]);
            dst[x] = index;
            if (!errorDiffusion) {
                continue;
            }
            const RgbQuad& c = table[index];
            int chosen[3] = {c.blue, c.green, c.red};
            for (int ch = 0; ch < 3; ++ch) {
                int err = v[ch] - chosen[ch];
                current[(x + 2) * 3 + ch] += err * 7;
                next[x * 3 + ch] += err * 3;
                next[(x + 1) * 3 + ch] += err * 5;
                next[(x + 2) * 3 + ch] += err * 1;
            }
        }
        std::swap(current, next);
    }
    *this = std::move(out);
    return true;
}
