/*
 * Lays out one page as a list of shapes in millimetres, y down, then turns that list into SVG
 * text, a PDF content stream or pixels. The layout works out its sizes first, because the two
 * pictures get the height that the text leaves over, and then moves a cursor down the page while
 * Builder appends shapes. The writers walk the shapes in list order, so a later shape covers an
 * earlier one. Layout, PDF and raster read glyph widths from the same GuideFont, which keeps
 * centred text centred in both; the SVG names a font family and leaves the glyphs to its viewer.
 */
#include "export/kit_guide_page.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "base/text.h"
#include "export/kit_ink.h"
#include "export/kit_writer.h"
#include "export/png_writer.h"
#include "export/true_type.h"
#include "polyhedra/kit_guide.h"
#include "polyhedra/kit_labels.h"
#include "polyhedra/solid_view.h"

namespace vorinth {

namespace {

std::string Num(Extended v) { return FileNumber(static_cast<double>(v), 4); }

// Taken off at both ends, so the usable width and height are each 4 mm less than the printable
// area.
constexpr Extended kPad = 2;                                      // inside the printable area
constexpr Extended kTitleEm = 6, kHeadEm = 4.2L, kBodyEm = 3.5L;  // on a page of 180 mm and more
// Used in two directions: em times this is the height of a capital, and a wanted height divided by
// it is the em to ask for. To centre text on a line, its baseline goes half a capital's height
// below that line.
constexpr Extended kCapOfEm = 0.73L;                              // IPA Gothic's capitals and digits
constexpr TColor kInk = RGB(0x20, 0x20, 0x20);
constexpr TColor kCutEdge = RGB(0x30, 0x22, 0x18), kFoldEdge = RGB(0x8a, 0x7c, 0x6a);

// The 3D view's tint of a piece over its shaded paper.
TColor FaceColour(int32_t piece, double lambert) {
    // HSV to RGB. h counts sixths of the colour circle, c is the strongest channel before the
    // offset m, and x is the one in between. A hue of 150 gives h = 2.5 and x = c / 2, which case
    // 2 turns into full green with half as much blue.
    const double h = PieceHue(piece) / 60.0, s = kPieceTintSaturation / 255.0, v = kPieceTintValue / 255.0;
    const double c = v * s, x = c * (1 - std::abs(std::fmod(h, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    // A hue of exactly 360 gives h = 6 and lands in the default branch; x is then 0, so the result
    // is the same red as for hue 0.
    switch (static_cast<int>(h)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    // The light scales the paper alone. The tint is laid over the shaded paper at a fixed opacity,
    // so a face in shade keeps its piece's colour.
    const double light = PaperLight(lambert), a = kPieceTintAlpha / 255.0;
    // `shift` picks the channel out of kSolidPaperRgb, which holds red in bits 16 to 23, green in
    // 8 to 15 and blue in 0 to 7. The clamp comes before the rounding so that the narrowing to one
    // byte cannot wrap.
    auto mix = [&](double tint, int shift) {
        const double base = ((kSolidPaperRgb >> shift) & 0xff) / 255.0 * light;
        return static_cast<uint8_t>(std::lround(255 * std::clamp((tint + m) * a + base * (1 - a), 0.0, 1.0)));
    };
    return RGB(mix(r, 16), mix(g, 8), mix(b, 0));
}

std::string Itoa(int64_t n) { return std::to_string(n); }

// Appends shapes to a page it refers to but does not own, so the page must outlive it. The order
// of calls is the painting order.
class Builder {
public:
    explicit Builder(KitGuidePage& page) : page_(page) {}

    void Text(const std::string& text, KitPoint origin, Extended size, TColor colour = kInk) {
        GuideShape s;
        s.What = GuideShape::Kind::Text;
        s.Text = text, s.Origin = origin, s.Size = size, s.Colour = colour;
        page_.Shapes.push_back(std::move(s));
    }
    // Takes a single contour. The writers close a fill themselves, so the first point is not
    // repeated at the end.
    void Fill(std::vector<KitPoint> contour, TColor colour) {
        GuideShape s;
        s.What = GuideShape::Kind::Fill;
        s.Contours.push_back(std::move(contour)), s.Colour = colour;
        page_.Shapes.push_back(std::move(s));
    }
    // With `closed` the writers add the side from the last point back to the first, so a
    // four-sided outline is passed as four points.
    void Stroke(std::vector<KitPoint> line, Extended width, TColor colour, bool dashed = false, bool closed = false) {
        GuideShape s;
        s.What = GuideShape::Kind::Stroke;
        s.Contours.push_back(std::move(line)), s.Width = width, s.Colour = colour, s.Dashed = dashed, s.Closed = closed;
        page_.Shapes.push_back(std::move(s));
    }

private:
    KitGuidePage& page_;
};

// The solid seen from one side in a square box: faces tinted by piece, cut edges dark, folds light,
// and each piece's letter on the faces that have room for it.
void DrawView(Builder& b, const SolidShape& shape, const SolidPose& pose, const KitOverlay& overlay, KitPoint at,
              Extended size) {
    const Extended cx = at.x + size / 2, cy = at.y + size / 2;
    // The pose's coordinates have 0 in the middle of the box, y up, and one unit is the box's
    // side. For a box of 80 mm at (10, 20) the centre is (50, 60), and the point (0.5, 0.5) lands
    // on the top right corner (90, 20).
    const auto place = [&](const std::array<double, 2>& p) { return KitPoint{cx + p[0] * size, cy - p[1] * size}; };
    const std::vector<SolidShape::FrontFace> faces = shape.FrontFaces(pose);
    // All the fills go in before the first edge, otherwise the next face's fill would cover half
    // the width of a shared edge.
    for (const auto& f : faces)
        b.Fill({place(f.Corners[0]), place(f.Corners[1]), place(f.Corners[2])},
               FaceColour(overlay.PieceOf[f.Face], f.Light));
    // Folds first, so that a cut drawn from the face beyond covers them.
    for (const bool cuts : {false, true})
        for (const auto& f : faces)
            for (size_t i = 0; i < 3; ++i) {
                // Entry i of a face's seams belongs to the edge from corner i to corner i + 1,
                // wrapping after the third, which is the edge stroked below.
                const bool cut = overlay.Seams[f.Face][i] != 0;
                if (cut != cuts) continue;
                b.Stroke({place(f.Corners[i]), place(f.Corners[(i + 1) % 3])}, cut ? 0.35L : 0.12L,
                         cut ? kCutEdge : kFoldEdge);
            }
    // Letters: on every face with room for one, and on the roomiest face of a piece that has none.
    struct Spot {
        KitPoint Centre;
        Extended Room;  // the inscribed circle's radius, mm
        int32_t Piece;
    };
    std::vector<Spot> spots;
    for (const auto& f : faces) {
        const KitPoint p0 = place(f.Corners[0]), p1 = place(f.Corners[1]), p2 = place(f.Corners[2]);
        // Half the cross product of two sides. The absolute value drops the turning direction,
        // which does not matter here; a face seen exactly edge on gets an area of 0 and so no
        // room.
        const Extended area = std::abs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y)) / 2;
        const Extended perimeter = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                                   std::hypot(p0.x - p2.x, p0.y - p2.y);
        // All three corners fall on one point, and the divisions below would be by zero.
        if (perimeter <= 0) continue;
        // The incentre: the corners weighted by the sides facing them.
        const Extended a = std::hypot(p2.x - p1.x, p2.y - p1.y), bb = std::hypot(p0.x - p2.x, p0.y - p2.y),
                       c = std::hypot(p1.x - p0.x, p1.y - p0.y);
        // The radius of the inscribed circle is twice the area over the perimeter. A triangle with
        // sides 6, 8 and 10 has area 24 and perimeter 24, hence a radius of 2 mm.
        spots.push_back({{(a * p0.x + bb * p1.x + c * p2.x) / perimeter, (a * p0.y + bb * p1.y + c * p2.y) / perimeter},
                         2 * area / perimeter,
                         overlay.PieceOf[f.Face]});
    }
    // Every face that has room for a legible letter carries its piece's; a piece in sight whose
    // faces all lie too small or too steep still gets one, on its roomiest face.
    std::stable_sort(spots.begin(), spots.end(), [](const Spot& x, const Spot& y) { return x.Room > y.Room; });
    // A radius of 2 mm gives a letter of 4.4 mm, and a radius of 4 mm would give 8.8 but is held
    // at 7. A radius of 1 mm gives 2.2, below the legible 2.5, so that face is used just when its
    // piece has no letter yet.
    constexpr Extended kRoomy = 2.2L, kLargest = 7, kLegible = 2.5L, kSmallest = 2;
    std::set<int32_t> lettered;
    for (const Spot& s : spots) {
        const Extended em = std::min(kLargest, s.Room * kRoomy);
        if (em < kLegible && lettered.count(s.Piece)) continue;
        // Applies to the fallback letter alone, since a letter that passed as legible is already
        // larger. A radius of 0.5 mm asks for 1.1 mm and gets 2.
        const Extended shown = std::max(kSmallest, em);
        // The piece number indexes Letters directly, so PieceOf has to hold a valid piece for
        // every face in sight.
        const std::string& text = overlay.Letters[static_cast<size_t>(s.Piece)];
        const Extended w = GuideTextWidth(text, shown);
        // The origin is the left end of the baseline, so half the width goes off x and half a
        // capital's height is added to y, which runs down.
        b.Text(text, {s.Centre.x - w / 2, s.Centre.y + shown * kCapOfEm / 2}, shown);
        lettered.insert(s.Piece);
    }
}

}  // namespace

// Adds the glyphs' advances in font units and scales the sum once, without kerning. RenderGuide
// moves its pen by the same advances, so text centred with this width is centred in the pixels
// too. With 1000 units to the em, two glyphs of 500 at size 7 measure 7 mm.
Extended GuideTextWidth(const std::string& text, Extended size) {
    const TrueTypeFont& font = GuideFont();
    Extended units = 0;
    for (const char32_t c : Utf32(text)) units += font.Advance(font.GlyphOf(c));
    return units * size / font.UnitsPerEm();
}

// Works in two passes: sizesAt subtracts the height of each text block from the page to find the
// room for the pictures, then the drawing code below moves `y` by those same amounts. The factors
// appear in both places (1.25 and 1.6 for the title, 1.8 for the captions, 1.6 for the headings)
// and must be changed together, or the blocks drift from the room reserved for them.
KitGuidePage BuildKitGuidePage(const Kit& kit, const Polyhedron& solid) {
    GuideFont();  // fails here, before anything is written, when the font is missing
    KitGuidePage page;
    page.PaperWidth = kit.Area.Paper.WidthMm;
    page.PaperHeight = kit.Area.Paper.HeightMm;
    Builder b(page);
    const Extended left = kit.Area.Margins.Left + kPad, top = kit.Area.Margins.Top + kPad;
    const Extended width = kit.Area.PrintableWidthMm() - 2 * kPad, height = kit.Area.PrintableHeightMm() - 2 * kPad;
    const KitOverlay overlay = OverlayOf(kit, static_cast<int32_t>(solid.Corners.size()));
    const std::vector<GlueStep> order = GlueOrder(overlay);

    std::vector<std::string> steps;
    for (size_t i = 0; i < order.size(); ++i) {
        const auto& letters = overlay.Letters;
        std::string s = Itoa(static_cast<int64_t>(i) + 1) + ". " + letters[static_cast<size_t>(order[i].Piece)];
        // A negative Onto means that the step has nothing to be glued to, so the piece's letter
        // stands alone. A second step gluing B to A reads "2. B を A に".
        if (order[i].Onto >= 0) s += " を " + letters[static_cast<size_t>(order[i].Onto)] + " に";
        steps.push_back(std::move(s));
    }

    // What the sheets show, each with a sample drawn as the sheets draw it.
    struct LegendRow {
        // Chooses the branch of the switch that draws this row's sample further down; a value
        // without a case of its own gets the underlined 6.
        int Sample;
        std::string Text;
    };
    const std::string sep(kOtherPieceSeparator);
    // The fourth row speaks of edge 12 and piece C, and its sample is drawn with that number and
    // letter, so the two have to be changed together. The number of rows also feeds the height
    // reserved for the legend.
    const std::vector<LegendRow> legend = {
        {0, std::string(kGuideCutText) + "：この線で切り抜く"},
        {1, std::string(kGuideFoldText) + "：印刷面を外にして折る"},
        {2, std::string(kGuideFlapText) + "（灰色）：同じ番号の縁の裏に貼る"},
        {3, "縁 12 の相手は片 C にある"},
        {4, "下線つきの番号は線を下にして読む"},
    };

    // Everything's size for text `scale` times its full size; Room is the height left for the pictures.
    struct Sizes {
        // Room can come out negative when the steps need many rows; the picture size is limited
        // afterwards.
        Extended TitleEm, HeadEm, BodyEm, Sample, Column, Line, LegendLine, Room;
        size_t Columns, Rows;
    };
    // Depends on the scale and on values fixed before it, so it can be called again for each scale
    // tried.
    const auto sizesAt = [&](Extended scale) {
        Sizes z{};
        z.TitleEm = kTitleEm * scale, z.HeadEm = kHeadEm * scale, z.BodyEm = kBodyEm * scale;
        z.Sample = 18 * scale;
        Extended stepWidth = 0;
        for (const auto& s : steps) stepWidth = std::max(stepWidth, GuideTextWidth(s, z.BodyEm));
        // The widest step plus 5 mm, so that neighbouring columns do not touch.
        z.Column = stepWidth + 5;
        // At least one column, even when a single step is wider than the page, because the row
        // count divides by this.
        z.Columns = std::max<size_t>(1, static_cast<size_t>(std::floor(width / z.Column)));
        // Rounds up: 10 steps in 4 columns take (10 + 3) / 4 = 3 rows. No steps take no rows.
        z.Rows = (steps.size() + z.Columns - 1) / z.Columns;
        z.Line = z.BodyEm * 1.45L;
        // The floor of 5 mm takes effect at the smallest scale, 0.75, where 6.5 would shrink to
        // 4.875; it keeps room for the samples, which do not all shrink with the text.
        z.LegendLine = std::max(Extended(5), 6.5L * scale);
        const Extended title = z.TitleEm * 1.25L + z.BodyEm * 1.6L, caption = z.BodyEm * 1.8L;
        const Extended glue = z.HeadEm * 1.6L + z.Line + static_cast<Extended>(z.Rows) * z.Line + 3;
        const Extended marks = z.HeadEm * 1.6L + static_cast<Extended>(legend.size()) * z.LegendLine;
        // The last 4 mm are spare and belong to no block.
        z.Room = height - title - caption - glue - marks - 4;
        return z;
    };
    // The side of a picture when the two of them and the gap fill the width: 170 mm gives 82.
    const Extended gap = 6, wide = (width - gap) / 2;
    // Full-size text, unless the pictures would then be smaller than the page's width lets them be: then
    // smaller text, by up to a quarter, still legible.
    Sizes sz = sizesAt(1);
    // Tries 0.95, 0.90, 0.85, 0.80 and 0.75, each reckoned from full size, and stops at the first
    // that leaves the pictures the full width. Smaller text can also fit more columns, which saves
    // rows as well as line height.
    for (int step = 1; step <= 5 && sz.Room < wide; ++step) sz = sizesAt(1 - 0.05L * step);
    const Extended titleEm = sz.TitleEm, headEm = sz.HeadEm, bodyEm = sz.BodyEm, sample = sz.Sample, column = sz.Column,
                   line = sz.Line, legendLine = sz.LegendLine;
    const size_t columns = sz.Columns, rows = sz.Rows;
    // Held between 10 mm and the width's limit, so a negative Room still gives a picture of
    // positive size.
    const Extended picture = std::max(Extended(10), std::min(wide, sz.Room));

    // From here on `y` is the top edge of the next block, while text is placed by its baseline;
    // hence the added fraction of an em in each call.
    Extended y = top;
    b.Text("組み立てガイド　" + solid.Name, {left, y + titleEm * kCapOfEm + 0.5L}, titleEm);
    y += titleEm * 1.25L;
    b.Text(Itoa(kit.Pieces) + " 片・" + Itoa(static_cast<int64_t>(kit.Sheets.size())) + " 枚・縁の番号 1〜" +
               Itoa(kit.Seams),
           {left, y + bodyEm}, bodyEm);
    y += bodyEm * 1.6L;

    // Front and back: the first pose the 3D view shows, and that turned half round.
    const SolidShape shape(solid);
    SolidPose front = SolidPose::Initial(solid);
    // A copy of the first pose, so turning it leaves the front view as it is.
    SolidPose back = front;
    back.Turn(3.14159265358979323846, 0);
    // Centres the pair. With a width of 170 and pictures of 60 the pair takes 126, so it starts 22
    // mm in.
    const Extended both = 2 * picture + gap, x0 = left + (width - both) / 2;
    DrawView(b, shape, front, overlay, {x0, y}, picture);
    DrawView(b, shape, back, overlay, {x0 + picture + gap, y}, picture);
    y += picture;
    for (int side = 0; side < 2; ++side) {
        const std::string caption = side == 0 ? "前から" : "後ろから";
        const Extended cx = x0 + picture / 2 + side * (picture + gap);
        b.Text(caption, {cx - GuideTextWidth(caption, bodyEm) / 2, y + bodyEm * 1.3L}, bodyEm);
    }
    y += bodyEm * 1.8L;

    b.Text(kGuideOrderText, {left, y + headEm * 1.1L}, headEm);
    y += headEm * 1.6L;
    b.Text("同じ番号の縁どうしを、のりしろで貼り合わせる", {left, y + bodyEm}, bodyEm);
    y += line;
    for (size_t i = 0; i < steps.size(); ++i) {
        // Steps run along the row before moving down. With 4 columns the sixth step, index 5, goes
        // to row 1, column 1.
        const size_t row = i / columns, col = i % columns;
        b.Text(steps[i], {left + static_cast<Extended>(col) * column, y + bodyEm + static_cast<Extended>(row) * line},
               bodyEm);
    }
    y += static_cast<Extended>(rows) * line + 3;

    b.Text("記号", {left, y + headEm * 1.1L}, headEm);
    y += headEm * 1.6L;
    for (const LegendRow& row : legend) {
        // The sample and its explanation are both centred on this height.
        const Extended mid = y + legendLine / 2;
        const KitPoint a{left + 1, mid}, z{left + sample, mid};
        switch (row.Sample) {
            case 0: b.Stroke({a, z}, kKitOutlineMm, clBlack); break;
            case 1:
                // The white halo goes down first and unbroken, and the black dashes lie over it,
                // as on the sheets.
                b.Stroke({a, z}, kKitFoldHaloMm, clWhite);
                b.Stroke({a, z}, kKitOutlineMm, clBlack, true);
                break;
            case 2: {
                // A flap on the edge of a face, as on a sheet.
                const std::vector<KitPoint> flap = {
                    {a.x, mid + 2}, {a.x + 3, mid - 2}, {z.x - 3, mid - 2}, {z.x, mid + 2}};
                b.Fill(flap, kKitFlapTint);
                b.Stroke(flap, kKitOutlineMm, clBlack, false, true);
                b.Stroke({flap.front(), flap.back()}, kKitOutlineMm, clBlack, true);
                break;
            }
            case 3: {
                const std::string label = "12" + sep + "C";
                // Dividing by kCapOfEm makes the digits themselves kSeamNumberHeight tall, the
                // size the sheets' edge numbers have; the em is larger than that.
                b.Text(label, {left + 1, mid + kSeamNumberHeight / 2}, kSeamNumberHeight / kCapOfEm);
                break;
            }
            default: {
                const Extended em = kSeamNumberHeight / kCapOfEm, w = GuideTextWidth("6", em);
                b.Text("6", {left + 1, mid + kSeamNumberHeight / 2}, em);
                // The bar lies 0.7 mm below the digit's baseline and covers the middle 70 percent
                // of its width: for a digit 2 mm wide, from 0.3 to 1.7.
                b.Stroke({{left + 1 + w * 0.15L, mid + kSeamNumberHeight / 2 + 0.7L},
                          {left + 1 + w * 0.85L, mid + kSeamNumberHeight / 2 + 0.7L}},
                         0.3L, clBlack);
                break;
            }
        }
        b.Text(row.Text, {left + sample + 4, mid + bodyEm * kCapOfEm / 2}, bodyEm);
        y += legendLine;
    }
    return page;
}

// ---- SVG ----

namespace {

// Reads the channels through the getters, so the text is in red, green, blue order whatever the
// layout of a TColor. A channel of 0x8a gives "8a".
std::string Hex(TColor c) {
    static const char* digits = "0123456789abcdef";
    std::string s = "#";
    for (const uint8_t v : {GetRValue(c), GetGValue(c), GetBValue(c)}) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// Works byte by byte, which suits UTF-8: the bytes of a multi-byte character are all 0x80 or above
// and never match these three. Quotes stay as they are, so the result is for element content and
// not for an attribute.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// Joins the contours into one path, each starting with its own M, so that the fill rule sees them
// together.
std::string SvgPath(const std::vector<std::vector<KitPoint>>& contours, bool close) {
    std::string d;
    for (const auto& c : contours) {
        for (size_t i = 0; i < c.size(); ++i)
            d += (i ? " L " : (d.empty() ? "M " : " M ")) + Num(c[i].x) + "," + Num(c[i].y);
        if (close) d += " Z";
    }
    return d;
}

}  // namespace

// The viewBox has the paper's size in millimetres, so one user unit is 1 mm and the shapes'
// numbers are written as they stand. The marker goes before the shapes because IsKitSheet looks
// for it near the start of the file.
std::string GuideSvg(const KitGuidePage& page) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Num(page.PaperWidth) +
           "mm\" height=\"" + Num(page.PaperHeight) + "mm\" viewBox=\"0 0 " + Num(page.PaperWidth) + " " +
           Num(page.PaperHeight) + "\">\n";
    svg += "  <title>Vorinth kit guide</title>\n  <metadata>" + std::string(kKitSheetMarker) + "</metadata>\n";
    svg += "  <rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    for (const GuideShape& s : page.Shapes) {
        switch (s.What) {
            case GuideShape::Kind::Fill:
                // No fill rule is given: SVG's default is nonzero, the same as the PDF's f
                // operator and FillNonzero.
                svg += "  <path d=\"" + SvgPath(s.Contours, true) + "\" fill=\"" + Hex(s.Colour) + "\"/>\n";
                break;
            case GuideShape::Kind::Stroke:
                // fill="none" is needed, since SVG would otherwise fill an open line's path with
                // black.
                svg += "  <path d=\"" + SvgPath(s.Contours, s.Closed) + "\" fill=\"none\" stroke=\"" + Hex(s.Colour) +
                       "\" stroke-width=\"" + Num(s.Width) + "\"" +
                       (s.Dashed ? " stroke-dasharray=\"" + Num(kKitDashOn) + "," + Num(kKitDashOff) + "\"" : "") +
                       "/>\n";
                break;
            case GuideShape::Kind::Text:
                svg += "  <text x=\"" + Num(s.Origin.x) + "\" y=\"" + Num(s.Origin.y) + "\" font-size=\"" +
                       Num(s.Size) + "\" font-family=\"IPAGothic, IPAゴシック, sans-serif\" fill=\"" + Hex(s.Colour) +
                       "\">" + Escaped(s.Text) + "</text>\n";
                break;
        }
    }
    svg += "</svg>\n";
    return svg;
}

// ---- PDF ----

namespace {

// Writes the low 16 bits as four digits, as in 3042, and drops anything above; characters beyond
// U+FFFF are split in two before they get here.
std::string Hex4(uint32_t v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int shift = 12; shift >= 0; shift -= 4) s += digits[(v >> shift) & 15];
    return s;
}

// PDF wants channels from 0 to 1: 0x20 is 32 / 255, about 0.1255.
std::string Rgb(TColor c) {
    return Num(GetRValue(c) / 255.0L) + " " + Num(GetGValue(c) / 255.0L) + " " + Num(GetBValue(c) / 255.0L);
}

std::string PdfPath(const std::vector<std::vector<KitPoint>>& contours, bool close) {
    std::string d;
    for (const auto& c : contours) {
        for (size_t i = 0; i < c.size(); ++i) d += Num(c[i].x) + " " + Num(c[i].y) + (i ? " l\n" : " m\n");
        if (close) d += "h\n";
    }
    return d;
}

}  // namespace

// First collects the glyphs that the text uses, then writes the drawing operators, and last adds
// the font objects. Those go in from the inside out (font file, descriptor, CID font, ToUnicode
// map, Type 0 font) because each names the number of one added before it.
std::string GuidePdfContent(const KitGuidePage& page, const std::function<size_t(std::string)>& add,
                            std::string& resources) {
    const TrueTypeFont& font = GuideFont();
    // Which glyph shows which character, for the text a reader copies out of the page.
    std::map<uint16_t, char32_t> used;
    for (const GuideShape& s : page.Shapes)
        if (s.What == GuideShape::Kind::Text)
            for (const char32_t c : Utf32(s.Text)) used.emplace(font.GlyphOf(c), c);
    std::string c;
    for (const GuideShape& s : page.Shapes) {
        switch (s.What) {
            case GuideShape::Kind::Fill: c += Rgb(s.Colour) + " rg\n" + PdfPath(s.Contours, true) + "f\n"; break;
            case GuideShape::Kind::Stroke:
                // Every stroke sets its own width, caps, joins and dashes, because the graphics
                // state carries over from one shape to the next; "[] 0 d" ends an earlier dash
                // pattern. Butt caps keep the dashes at their stated length.
                c += Rgb(s.Colour) + " RG " + Num(s.Width) + " w 0 J 1 j " +
                     (s.Dashed ? "[" + Num(kKitDashOn) + " " + Num(kKitDashOff) + "] 0 d\n" : "[] 0 d\n") +
                     PdfPath(s.Contours, s.Closed) + "S\n";
                break;
            case GuideShape::Kind::Text: {
                std::string glyphs;
                // The string holds glyph numbers, not characters: the Identity-H encoding and the
                // identity CIDToGIDMap below pass each pair of bytes straight through as a glyph.
                for (const char32_t ch : Utf32(s.Text)) glyphs += Hex4(font.GlyphOf(ch));
                // y flipped back up, since the page's content runs y down.
                c += "BT /G1 1 Tf " + Rgb(s.Colour) + " rg " + Num(s.Size) + " 0 0 " + Num(-s.Size) + " " +
                     Num(s.Origin.x) + " " + Num(s.Origin.y) + " Tm <" + glyphs + "> Tj ET\n";
                break;
            }
        }
    }
    std::set<uint16_t> glyphs;
    for (const auto& [g, ch] : used) glyphs.insert(g);
    // The drawing operators, the widths and the ToUnicode map all use the full font's glyph
    // numbers, so the subset has to keep them.
    const std::string subset = font.Subset(glyphs);
    const std::string packed = Deflated(subset);
    // Length counts the packed bytes that follow, Length1 the font program once unpacked; a reader
    // needs both.
    const size_t file =
        add("<< /Length " + std::to_string(packed.size()) + " /Length1 " + std::to_string(subset.size()) +
            " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream");
    // A subset's name: six capitals, then the font's.
    const std::string name = "/VRNTHG+IPAGothic";
    const size_t descriptor = add("<< /Type /FontDescriptor /FontName " + name +
                                  " /Flags 4 /FontBBox [-50 -200 1050 900] /ItalicAngle 0 /Ascent 880 /Descent -120"
                                  " /CapHeight 730 /StemV 80 /FontFile2 " +
                                  std::to_string(file) + " 0 R >>");
    std::string widths;
    // Widths are in thousandths of the em, one entry per glyph used: an advance of 512 in a font
    // of 1024 units gives 500.
    for (const auto& [g, ch] : used)
        widths += std::to_string(g) + " [" + std::to_string(font.Advance(g) * 1000 / font.UnitsPerEm()) + "] ";
    const size_t cid = add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                           " /FontDescriptor " +
                           std::to_string(descriptor) + " 0 R /DW 1000 /W [" + widths + "] /CIDToGIDMap /Identity >>");
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<uint16_t, char32_t>> pairs(used.begin(), used.end());
    // A bfchar block may hold at most 100 entries, so 250 pairs are written as 100, 100 and 50.
    for (size_t i = 0; i < pairs.size(); i += 100) {
        const size_t n = std::min<size_t>(100, pairs.size() - i);
        cmap += std::to_string(n) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            const char32_t ch = pairs[k].second;
            std::string utf16;
            // Characters beyond U+FFFF become a surrogate pair. U+20BB7 less 0x10000 is 0x10BB7;
            // its upper bits give D842 and its lower ten DFB7.
            if (ch >= 0x10000) {
                const char32_t v = ch - 0x10000;
                utf16 = Hex4(0xD800 + (v >> 10)) + Hex4(0xDC00 + (v & 0x3ff));
            } else {
                utf16 = Hex4(ch);
            }
            cmap += "<" + Hex4(pairs[k].first) + "> <" + utf16 + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const std::string packedMap = Deflated(cmap);
    const size_t toUnicode = add("<< /Length " + std::to_string(packedMap.size()) +
                                 " /Filter /FlateDecode >>\nstream\n" + packedMap + "\nendstream");
    const size_t type0 =
        add("<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /Identity-H /DescendantFonts [" +
            std::to_string(cid) + " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>");
    // /G1 is the name the text operators above select, so the two must match.
    resources = "<< /Font << /G1 " + std::to_string(type0) + " 0 R >> >>";
    return c;
}

// ---- Raster ----

namespace {

// Every pixel whose centre lies inside the contours by the nonzero rule, row by row.
void FillNonzero(PixelBuffer& px, const std::vector<std::vector<KitPoint>>& contours, TColor colour) {
    double y0 = 1e300, y1 = -1e300;
    for (const auto& c : contours)
        for (const KitPoint& p : c)
            y0 = std::min(y0, static_cast<double>(p.y)), y1 = std::max(y1, static_cast<double>(p.y));
    // The starting values are still in place, so there was no point at all.
    if (y0 > y1) return;
    // Limits the rows to the buffer; a shape wholly above or below it leaves the loop with nothing
    // to do.
    const int32_t top = std::max(0, static_cast<int32_t>(std::floor(y0))),
                  bottom = std::min(px.Height() - 1, static_cast<int32_t>(std::ceil(y1)));
    std::vector<std::pair<double, int>> crossings;
    for (int32_t y = top; y <= bottom; ++y) {
        const double cy = y + 0.5;
        crossings.clear();
        // Edges run from the previous point to this one, starting with the closing edge. An empty
        // contour runs the loop zero times, so the wrapped value of size() - 1 is never used.
        for (const auto& c : contours)
            for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
                const double ay = static_cast<double>(c[j].y), by = static_cast<double>(c[i].y);
                // Counts an end exactly on the row's centre as lying above it, so a corner shared
                // by two edges is not counted twice as the outline passes through. It also skips
                // level edges, which keeps the division below from being by zero.
                if ((ay > cy) == (by > cy)) continue;
                const double ax = static_cast<double>(c[j].x), bx = static_cast<double>(c[i].x);
                crossings.emplace_back(ax + (cy - ay) * (bx - ax) / (by - ay), by > ay ? 1 : -1);
            }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        // The winding number after crossing k holds up to crossing k + 1. An inner contour running
        // the other way brings 1 back to 0 and leaves a hole; one running the same way makes 2 and
        // stays filled.
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += crossings[k].second;
            if (winding == 0) continue;
            // The first pixel whose centre is at or right of the crossing: 2.3 gives 2, centre
            // 2.5. The end stops before a centre lying exactly on the next crossing: 5.5 gives 4.
            // Shapes that share an edge therefore neither overlap nor leave a gap.
            const int32_t from = std::max(0, static_cast<int32_t>(std::ceil(crossings[k].first - 0.5)));
            const int32_t to =
                std::min(px.Width() - 1, static_cast<int32_t>(std::ceil(crossings[k + 1].first - 0.5)) - 1);
            for (int32_t x = from; x <= to; ++x) px.Set(x, y, colour);
        }
    }
}

// A segment as the quadrilateral its stroke covers, at least a pixel wide.
std::vector<KitPoint> SegmentBox(KitPoint a, KitPoint b, Extended half) {
    const Extended len = std::hypot(b.x - a.x, b.y - a.y);
    // A segment without length has no direction; the caller skips the empty result.
    if (len <= 0) return {};
    const Extended nx = -(b.y - a.y) / len * half, ny = (b.x - a.x) / len * half;
    return {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
}

}  // namespace

// Turns everything into pixel contours for FillNonzero, strokes and glyphs included. A pixel is
// either painted in full or left alone, and whatever falls outside the buffer is cut off.
void RenderGuide(const KitGuidePage& page, Extended k, KitPoint origin, PixelBuffer& px) {
    const auto toPx = [&](KitPoint p) { return KitPoint{(p.x - origin.x) * k, (p.y - origin.y) * k}; };
    for (const GuideShape& s : page.Shapes) {
        switch (s.What) {
            case GuideShape::Kind::Fill: {
                std::vector<std::vector<KitPoint>> contours;
                for (const auto& c : s.Contours) {
                    contours.emplace_back();
                    for (const KitPoint& p : c) contours.back().push_back(toPx(p));
                }
                FillNonzero(px, contours, s.Colour);
                break;
            }
            case GuideShape::Kind::Stroke: {
                // At least one pixel wide, so that a thin line does not vanish between pixel
                // centres: 0.1 mm at 4 pixels per mm would be 0.4 wide.
                const Extended half = std::max(s.Width * k, Extended(1)) / 2;
                // Four points make three segments when open and four when closed, the last running
                // back to the first through the modulo.
                for (const auto& c : s.Contours)
                    for (size_t i = 0; i + 1 < c.size() + (s.Closed ? 1 : 0); ++i) {
                        const KitPoint a = c[i], z = c[(i + 1) % c.size()];
                        const Extended len = std::hypot(z.x - a.x, z.y - a.y);
                        // An undashed segment counts as one dash of its full length. The dash
                        // pattern starts afresh on each segment, and the dashed strokes this page
                        // builds have just one.
                        const Extended on = s.Dashed ? kKitDashOn : len,
                                       period = s.Dashed ? kKitDashOn + kKitDashOff : len;
                        for (Extended t = 0; len > 0 && t < len; t += period) {
                            // The last dash is cut at the segment's end: with 1.5 on and 1 off, 6
                            // mm gives 0 to 1.5, 2.5 to 4 and 5 to 6.
                            const Extended e = std::min(len, t + on);
                            const KitPoint from{a.x + (z.x - a.x) * t / len, a.y + (z.y - a.y) * t / len};
                            const KitPoint to{a.x + (z.x - a.x) * e / len, a.y + (z.y - a.y) * e / len};
                            const auto box = SegmentBox(toPx(from), toPx(to), half);
                            if (!box.empty()) FillNonzero(px, {box}, s.Colour);
                        }
                    }
                break;
            }
            case GuideShape::Kind::Text: {
                const TrueTypeFont& font = GuideFont();
                const Extended scale = s.Size / font.UnitsPerEm();
                Extended pen = s.Origin.x;
                for (const char32_t ch : Utf32(s.Text)) {
                    const uint16_t g = font.GlyphOf(ch);
                    // A fresh list for each glyph, which is filled by itself, so that the outlines
                    // of neighbouring glyphs cannot affect each other's winding. Font outlines run
                    // y up, hence the minus on y.
                    std::vector<std::vector<KitPoint>> contours;
                    for (const auto& c : font.OutlineOf(g)) {
                        contours.emplace_back();
                        for (const auto& p : c)
                            contours.back().push_back(toPx({pen + p.x * scale, s.Origin.y - p.y * scale}));
                    }
                    FillNonzero(px, contours, s.Colour);
                    pen += font.Advance(g) * scale;
                }
                break;
            }
        }
    }
}

}  // namespace vorinth
