/*
 * Reads a TrueType font into memory and serves glyph numbers, advances, outlines flattened to line
 * segments, and a smaller font holding chosen glyphs. The constructor must succeed first: it fills
 * the table directory, the metrics and the character map that the other methods rely on. Text goes
 * through Utf32 to code points, GlyphOf to glyph numbers, and from there to Advance, OutlineOf or
 * Subset. Reads of font numbers pass a bounds check that throws FontError, and outlines are kept
 * after their first use. GuideFont holds one font shared by the whole process.
 */
#include "export/true_type.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace vorinth {

namespace {

// The wider readers below all end here, so their bounds are checked byte by byte against the view
// they are given: the whole file, or a single glyph's data.
uint32_t U8(std::string_view d, size_t at) {
    if (at >= d.size()) throw FontError("font file is cut short");
    return static_cast<unsigned char>(d[at]);
}
// Font numbers are big-endian: the bytes 01 2C read as 300. S16 reinterprets the same 16 bits as
// signed, so FF FE is -2.
uint32_t U16(std::string_view d, size_t at) { return U8(d, at) << 8 | U8(d, at + 1); }
int32_t S16(std::string_view d, size_t at) { return static_cast<int16_t>(static_cast<uint16_t>(U16(d, at))); }
uint32_t U32(std::string_view d, size_t at) { return U16(d, at) << 16 | U16(d, at + 2); }

void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xff);
    s += static_cast<char>(v & 0xff);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v >> 16);
    Put16(s, v & 0xffff);
}
// Overwrites four bytes in place, unlike Put32, which appends; the string must already reach past
// at + 3.
void Set32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
}

// Adds the data as big-endian 32-bit words, wrapping modulo 2^32. A short last word is filled with
// zeros, so a table gives the same sum with or without its padding: 00 00 00 01 80 gives
// 0x80000001.
uint32_t CheckSum(std::string_view d) {
    uint32_t sum = 0;
    for (size_t i = 0; i < d.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < d.size() ? static_cast<unsigned char>(d[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// Composite glyph flags.
constexpr uint32_t kArgsAreWords = 0x1, kArgsAreXY = 0x2, kScale = 0x8, kMoreComponents = 0x20, kXYScale = 0x40,
                   kTwoByTwo = 0x80;

}  // namespace

TrueTypeFont::TrueTypeFont(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FontError("cannot read the font " + file.string());
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Errors from the parsing carry no file name; the handler below throws them again with the
    // path in front.
    try {
        const std::string_view d = data_;
        const uint32_t version = U32(d, 0);
        if (version != 0x00010000 && version != 0x74727565) throw FontError("not a TrueType font");
        const uint32_t n = U16(d, 4);
        for (uint32_t i = 0; i < n; ++i) {
            // The directory follows a 12-byte header, with 16 bytes per table: tag, checksum,
            // offset, length. The checksum is not compared.
            const size_t r = 12 + 16 * i;
            const Table t{U32(d, r + 8), U32(d, r + 12)};
            // Added in 64 bits, because offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 and
            // pass. Later code cuts tables out of the data on the strength of this check.
            if (static_cast<uint64_t>(t.Offset) + t.Length > d.size()) throw FontError("a table runs past the end");
            tables_[std::string(d.substr(r, 4))] = t;
        }
        const Table& head = TableOf("head");
        unitsPerEm_ = static_cast<int32_t>(U16(d, head.Offset + 18));
        longLoca_ = S16(d, head.Offset + 50) == 1;
        glyphs_ = static_cast<int32_t>(U16(d, TableOf("maxp").Offset + 4));
        hMetrics_ = static_cast<int32_t>(U16(d, TableOf("hhea").Offset + 34));
        // Called only for the exception: a font lacking one of these is refused here rather than
        // at its first glyph.
        TableOf("hmtx"), TableOf("loca"), TableOf("glyf");
        // Advance uses entry hMetrics_ - 1 as its last one, so there must be at least one.
        if (unitsPerEm_ <= 0 || hMetrics_ <= 0) throw FontError("bad metrics");
        ReadCmap();
    } catch (const FontError& e) {
        throw FontError(file.string() + ": " + e.what());
    }
}

const TrueTypeFont::Table& TrueTypeFont::TableOf(const char* tag) const {
    const auto it = tables_.find(tag);
    if (it == tables_.end()) throw FontError(std::string("no ") + tag + " table");
    return it->second;
}

// Chooses one Unicode subtable and expands it into cmap_, one entry per character. Offsets in the
// subtable records count from the start of the cmap table, so 0 can stand for "not found".
void TrueTypeFont::ReadCmap() {
    const std::string_view d = data_;
    const uint32_t cmap = TableOf("cmap").Offset;
    const uint32_t n = U16(d, cmap + 2);
    // The full Unicode map when there is one, else the BMP's.
    uint32_t format4 = 0, format12 = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t r = cmap + 4 + 8 * i;
        const uint32_t platform = U16(d, r), encoding = U16(d, r + 2), at = cmap + U32(d, r + 4);
        // Platform 0 is Unicode; on platform 3 (Windows), encoding 1 covers the BMP and 10 the
        // full range. Where several subtables share a format, the last one wins.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode) continue;
        const uint32_t format = U16(d, at);
        if (format == 12) format12 = at;
        if (format == 4) format4 = at;
    }
    if (format12) {
        const uint32_t groups = U32(d, format12 + 12);
        for (uint32_t g = 0; g < groups; ++g) {
            const size_t r = format12 + 16 + 12 * g;
            const uint32_t first = U32(d, r), last = U32(d, r + 4), glyph = U32(d, r + 8);
            // Characters in a group map to consecutive glyphs: first 0x4E00, last 0x4E02 and glyph
            // 100 give 100, 101 and 102. The second condition ends the loop at the top of Unicode,
            // even when the file names a larger last.
            for (uint32_t c = first; c <= last && c < 0x110000; ++c)
                cmap_[c] = static_cast<uint16_t>(glyph + (c - first));
        }
        return;
    }
    if (!format4) throw FontError("no Unicode character map");
    const uint32_t segments = U16(d, format4 + 6) / 2;
    // Four parallel arrays of 16-bit values, with two spare bytes after the first. For 3 segments
    // they begin 14, 22, 28 and 34 bytes into the subtable.
    const size_t ends = format4 + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                 ranges = deltas + 2 * segments;
    for (uint32_t s = 0; s < segments; ++s) {
        const uint32_t last = U16(d, ends + 2 * s), first = U16(d, starts + 2 * s);
        const uint32_t delta = U16(d, deltas + 2 * s), range = U16(d, ranges + 2 * s);
        for (uint32_t c = first; c <= last && c != 0xffff; ++c) {
            uint32_t glyph = 0;
            if (range == 0) {
                // The sum is taken modulo 65536, which lets delta act as a negative number:
                // character 65 with delta 65508 gives glyph 37.
                glyph = (c + delta) & 0xffff;
            } else {
                // The range offset counts from the position of its own entry in the ranges array,
                // hence the address of that entry in the sum. A 0 found there means no glyph, so
                // delta must not be added to it.
                glyph = U16(d, ranges + 2 * s + range + 2 * (c - first));
                if (glyph) glyph = (glyph + delta) & 0xffff;
            }
            if (glyph) cmap_[c] = static_cast<uint16_t>(glyph);
        }
    }
}

// A character the font lacks gives 0, the missing-glyph shape, which Subset keeps in any case.
uint16_t TrueTypeFont::GlyphOf(char32_t c) const {
    const auto it = cmap_.find(c);
    return it == cmap_.end() ? 0 : it->second;
}

// The result is in font units. An hmtx entry is 4 bytes with the advance first, and glyphs past
// the last entry share its advance: with 3 entries, glyph 10 reads entry 2.
int32_t TrueTypeFont::Advance(uint16_t glyph) const {
    const uint32_t hmtx = TableOf("hmtx").Offset;
    const uint32_t i = std::min<uint32_t>(glyph, static_cast<uint32_t>(hMetrics_ - 1));
    return static_cast<int32_t>(U16(data_, hmtx + 4 * i));
}

// Returns a view into data_, or an empty one for a number out of range, a glyph without an outline
// (such as a space) or offsets that don't fit the table.
std::string_view TrueTypeFont::GlyphData(uint16_t glyph) const {
    if (glyph >= glyphs_) return {};
    const std::string_view d = data_;
    const uint32_t loca = TableOf("loca").Offset;
    const Table& glyf = TableOf("glyf");
    // Short offsets are stored halved: 50 and 80 mean bytes 100 to 160. The end of a glyph is the
    // next one's start, so loca has one entry more than there are glyphs.
    const uint32_t from = longLoca_ ? U32(d, loca + 4u * glyph) : 2 * U16(d, loca + 2u * glyph);
    const uint32_t to = longLoca_ ? U32(d, loca + 4u * (glyph + 1u)) : 2 * U16(d, loca + 2u * (glyph + 1u));
    if (to <= from || to > glyf.Length) return {};
    return d.substr(glyf.Offset + from, to - from);
}

// Appends the glyph's contours to out, with each point passed through m: x becomes m[0]*x + m[2]*y
// + m[4], and y becomes m[1]*x + m[3]*y + m[5]. A composite glyph has no points of its own and
// calls this again for each part.
void TrueTypeFont::AddOutline(uint16_t glyph, const double m[6], Outline& out, int depth) const {
    const std::string_view g = GlyphData(glyph);
    // The header alone is 10 bytes. The depth limit ends composites that contain themselves;
    // anything nested deeper is left out without an error.
    if (g.size() < 10 || depth > 8) return;
    const int32_t contours = S16(g, 0);
    auto map = [&](double x, double y) { return Point{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]}; };
    if (contours < 0) {
        size_t at = 10;
        for (uint32_t flags = kMoreComponents; flags & kMoreComponents;) {
            flags = U16(g, at);
            const auto part = static_cast<uint16_t>(U16(g, at + 2));
            at += 4;
            double dx = 0, dy = 0;
            if (flags & kArgsAreWords) {
                dx = S16(g, at), dy = S16(g, at + 2);
                at += 4;
            } else {
                dx = static_cast<int8_t>(U8(g, at)), dy = static_cast<int8_t>(U8(g, at + 1));
                at += 2;
            }
            if (!(flags & kArgsAreXY)) dx = dy = 0;  // points matched by number: rare, and left where they are
            double a = 1, b = 0, c = 0, e = 1;
            // Signed fixed point with 14 fraction bits: 0x4000 is 1 and 0xE000 is -0.5.
            const auto f2dot14 = [&](size_t p) { return S16(g, p) / 16384.0; };
            if (flags & kScale) {
                a = e = f2dot14(at);
                at += 2;
            } else if (flags & kXYScale) {
                a = f2dot14(at), e = f2dot14(at + 2);
                at += 4;
            } else if (flags & kTwoByTwo) {
                a = f2dot14(at), b = f2dot14(at + 2), c = f2dot14(at + 4), e = f2dot14(at + 6);
                at += 8;
            }
            // The part's matrix, then this glyph's.
            const double inner[6] = {a, b, c, e, dx, dy};
            // The part's own scale does not touch its offset, but m scales both: with m doubling,
            // a part at scale 0.5 and offset (100, 0) ends up at scale 1 and offset (200, 0).
            const double joined[6] = {
                m[0] * inner[0] + m[2] * inner[1],        m[1] * inner[0] + m[3] * inner[1],
                m[0] * inner[2] + m[2] * inner[3],        m[1] * inner[2] + m[3] * inner[3],
                m[0] * inner[4] + m[2] * inner[5] + m[4], m[1] * inner[4] + m[3] * inner[5] + m[5]};
            AddOutline(part, joined, out, depth + 1);
        }
        return;
    }
    std::vector<uint32_t> ends;
    for (int32_t i = 0; i < contours; ++i) ends.push_back(U16(g, 10 + 2 * static_cast<size_t>(i)));
    if (ends.empty()) return;
    // The list holds each contour's last point, so ends of 3 and 7 mean 8 points in two contours
    // of four.
    const uint32_t points = ends.back() + 1;
    size_t at = 10 + 2 * static_cast<size_t>(contours);
    at += 2 + U16(g, at);  // the instructions
    std::vector<uint8_t> flags;
    while (flags.size() < points) {
        const auto f = static_cast<uint8_t>(U8(g, at++));
        flags.push_back(f);
        // Bit 8 says that the next byte counts further copies of this flag. Stopping at points
        // keeps a long run from overfilling the list.
        if (f & 8)
            for (uint32_t r = U8(g, at++); r > 0 && flags.size() < points; --r) flags.push_back(f);
    }
    std::vector<double> xs(points), ys(points);
    // All x steps are stored before the first y step, so the two passes must run in this order
    // over the same at.
    for (const bool isX : {true, false}) {
        const uint8_t shortBit = isX ? 2 : 4, sameBit = isX ? 16 : 32;
        double v = 0;
        for (uint32_t i = 0; i < points; ++i) {
            const uint8_t f = flags[i];
            // A short step is one byte, with its sign in sameBit: 40 means +40 with the bit and
            // -40 without. For a long step the same bit means "no change" and no bytes are stored.
            if (f & shortBit) {
                const double step = U8(g, at++);
                v += (f & sameBit) ? step : -step;
            } else if (!(f & sameBit)) {
                v += S16(g, at);
                at += 2;
            }
            (isX ? xs : ys)[i] = v;
        }
    }
    uint32_t first = 0;
    for (const uint32_t last : ends) {
        // Contour ends must rise; at the first that doesn't, the glyph keeps the contours read so
        // far.
        if (last < first || last >= points) break;
        const uint32_t n = last - first + 1;
        // Indices wrap around the contour, so the loop below may look at the point after the last
        // one.
        auto on = [&](uint32_t k) { return (flags[first + k % n] & 1) != 0; };
        auto pt = [&](uint32_t k) { return Point{xs[first + k % n], ys[first + k % n]}; };
        auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
        // Start on a point on the curve: a real one, or the one implied between two off points.
        uint32_t start = 0;
        while (start < n && !on(start)) ++start;
        Point begin = start < n ? pt(start) : mid(pt(0), pt(1));
        if (start == n) start = 0;
        std::vector<Point> contour{map(begin.x, begin.y)};
        Point from = begin;
        // Walks once round and comes back to begin, so the contour repeats its first point at the
        // end. Two off-curve points in a row have an implied curve point halfway between them.
        for (uint32_t k = 1; k <= n; ++k) {
            const uint32_t i = start + k;
            if (on(i)) {
                from = pt(i);
                contour.push_back(map(from.x, from.y));
                continue;
            }
            const Point control = pt(i);
            const Point to = on(i + 1) ? pt(i + 1) : mid(control, pt(i + 1));
            constexpr int kSteps = 6;
            for (int s = 1; s <= kSteps; ++s) {
                const double t = static_cast<double>(s) / kSteps, u = 1 - t;
                // A quadratic curve cut into six chords, the last ending exactly on to. From (0,0)
                // with control (50,100) to (100,0), step 3 gives (50,50).
                contour.push_back(map(u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                                      u * u * from.y + 2 * u * t * control.y + t * t * to.y));
            }
            from = to;
            // The next point was the end of this curve and is already in the contour, so it is
            // passed over.
            if (on(i + 1)) ++k;
        }
        out.push_back(std::move(contour));
        first = last + 1;
    }
}

// Glyphs without contours are stored as well, so each glyph is worked out once.
const TrueTypeFont::Outline& TrueTypeFont::OutlineOf(uint16_t glyph) const {
    const auto it = outlines_.find(glyph);
    if (it != outlines_.end()) return it->second;
    Outline out;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    AddOutline(glyph, identity, out, 0);
    return outlines_.emplace(glyph, std::move(out)).first->second;
}

// Glyph numbers stay as they were; glyphs not kept merely lose their data. That is why cmap, hmtx
// and maxp can be copied whole and text encoded with the old numbers still fits.
std::string TrueTypeFont::Subset(const std::set<uint16_t>& wanted) const {
    // The parts of composite glyphs come along.
    std::set<uint16_t> keep{0};
    std::vector<uint16_t> todo(wanted.begin(), wanted.end());
    while (!todo.empty()) {
        const uint16_t glyph = todo.back();
        todo.pop_back();
        // A glyph already taken is not opened again, which also ends the search when composites
        // refer to each other in a ring.
        if (glyph >= glyphs_ || !keep.insert(glyph).second) continue;
        const std::string_view g = GlyphData(glyph);
        if (g.size() < 10 || S16(g, 0) >= 0) continue;
        size_t at = 10;
        for (uint32_t flags = kMoreComponents; flags & kMoreComponents;) {
            flags = U16(g, at);
            todo.push_back(static_cast<uint16_t>(U16(g, at + 2)));
            // Must step exactly as AddOutline reads: 4 bytes of flags and part number, then the
            // arguments, then the scale. Word arguments with a single scale make 4 + 4 + 2 = 10.
            at += 4 + ((flags & kArgsAreWords) ? 4 : 2) +
                  ((flags & kScale)      ? 2
                   : (flags & kXYScale)  ? 4
                   : (flags & kTwoByTwo) ? 8
                                         : 0);
        }
    }
    std::string glyf, loca;
    for (int32_t i = 0; i < glyphs_; ++i) {
        // Written before the data is added, so a dropped glyph starts where the next one does and
        // is empty. If glyph 0 takes 60 bytes and 1 and 2 are dropped, the entries begin 0, 60,
        // 60, 60.
        Put32(loca, static_cast<uint32_t>(glyf.size()));
        if (keep.count(static_cast<uint16_t>(i))) {
            glyf += GlyphData(static_cast<uint16_t>(i));
            while (glyf.size() % 4) glyf += '\0';
        }
    }
    Put32(loca, static_cast<uint32_t>(glyf.size()));

    std::map<std::string, std::string> out;
    // Tables absent from the source font are passed over; only the listed ones, glyf and loca
    // reach the result.
    const auto copy = [&](const char* tag) {
        const auto it = tables_.find(tag);
        if (it != tables_.end()) out[tag] = data_.substr(it->second.Offset, it->second.Length);
    };
    for (const char* tag : {"head", "hhea", "maxp", "hmtx", "cvt ", "fpgm", "prep", "cmap", "OS/2"}) copy(tag);
    out["glyf"] = std::move(glyf);
    out["loca"] = std::move(loca);
    std::string& head = out["head"];
    Set32(head, 8, 0);           // checkSumAdjustment, set below
    // Must agree with the 32-bit entries written to loca above, whatever the source font used.
    head[50] = 0, head[51] = 1;  // long offsets

    std::string font;
    const auto n = static_cast<uint32_t>(out.size());
    // The header's search fields need the largest power of two not above n: 11 tables give 8 and
    // 3, written as 128, 3 and 48.
    uint32_t power = 1, log = 0;
    while (power * 2 <= n) power *= 2, ++log;
    Put32(font, 0x00010000);
    Put16(font, n);
    Put16(font, power * 16);
    Put16(font, log);
    Put16(font, n * 16 - power * 16);
    size_t offset = 12 + 16 * out.size(), headAt = 0;
    std::string body;
    for (const auto& [tag, table] : out) {  // a std::map: tags in ascending order, as the directory wants
        font += tag;
        Put32(font, CheckSum(table));
        // Offsets count from the start of the file, past the directory. The length on the next
        // line leaves out the padding that body gets.
        Put32(font, static_cast<uint32_t>(offset + body.size()));
        Put32(font, static_cast<uint32_t>(table.size()));
        if (tag == "head") headAt = offset + body.size();
        body += table;
        while (body.size() % 4) body += '\0';
    }
    font += body;
    // Taken over the finished font while the field is still zero; with the difference stored, the
    // whole file sums to the constant. Any later change to the bytes would break that.
    Set32(font, headAt + 8, 0xB1B0AFBAu - CheckSum(font));
    return font;
}

// Loads the font on the first call, under call_once so that threads share one attempt. A failure
// is remembered too: later calls throw the same message without looking at the files again.
const TrueTypeFont& GuideFont() {
    // Debian's fonts-ipafont-gothic, which the package depends on.
    static const std::filesystem::path kPlaces[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                                    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"};
    static std::once_flag once;
    static std::unique_ptr<TrueTypeFont> font;
    static std::string failure;
    std::call_once(once, [] {
        for (const auto& place : kPlaces) {
            std::error_code ec;
            if (!std::filesystem::exists(place, ec)) continue;
            try {
                font = std::make_unique<TrueTypeFont>(place);
                return;
            } catch (const FontError& e) {
                // A file that exists but cannot be used does not end the search. The message
                // matters only if no later place loads, and it then takes precedence over the "no
                // Japanese font" text.
                failure = e.what();
            }
        }
        if (failure.empty()) failure = "no Japanese font at " + kPlaces[0].string() + " (install fonts-ipafont-gothic)";
    });
    if (!font) throw FontError(failure);
    return *font;
}

// Never fails: a byte that doesn't begin a complete, well-formed sequence becomes U+FFFD and
// decoding goes on at the next byte.
std::u32string Utf32(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload, 4 bits for a length of 3. E3 81 82 gives 3, then
        // 3 * 64 + 1 = 193, then 193 * 64 + 2 = 0x3042.
        char32_t c = n == 1 ? b : b & (0x7f >> n);
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            ok = ok && (t >> 6) == 2;
            c = c << 6 | (t & 0x3f);
        }
        out += ok ? c : U'\uFFFD';
        // After a bad sequence only the lead byte is consumed, so E3 41 42 still yields A and B
        // after the replacement character.
        i += ok ? n : 1;
    }
    return out;
}

}  // namespace vorinth
