/*
 * Writes a kit's sheets as SVG, PNG, PDF or DXF and puts the files in place. The sheets arrive in
 * paper millimetres, y down; the SVG keeps these units, the PDF maps them through one matrix per
 * page, and the raster scales them to pixels. These three paint in the same order, images, flaps,
 * outlines, fold halos, dashes, then numbers, because later ink covers earlier ink; the DXF
 * carries lines alone. WriteKitFiles builds all the contents first, commits them together, and
 * only then clears away sheets left by a larger kit, which it knows by the marker the writers put
 * near the start of each file.
 */
#include "export/kit_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

#include "base/atomic_file.h"
#include "base/text.h"
#include "base/units.h"
#include "export/dxf_writer.h"
#include "export/kit_ink.h"
#include "export/png_writer.h"
#include "export/svg_writer.h"
#include "polyhedra/kit_labels.h"

namespace vorinth {

namespace {

// ---- Numbers and small geometry ----

// Fixed decimals, whatever the process's locale says: a millionth of a millimetre, so that the SVG
// agrees with the DXF's full precision to that figure.
std::string Num(Extended v) { return FileNumber(static_cast<double>(v)); }

std::string Pt(KitPoint p) { return Num(p.x) + "," + Num(p.y); }

// x' = a x + c y + e, y' = b x + d y + f (SVG's matrix order).
struct Affine {
    // The default is the identity. (a, b) is where the x unit vector goes, (c, d) the y unit
    // vector, and (e, f) the origin.
    Extended a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    KitPoint operator()(KitPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

// Applies `first` and then `second`; the order matters. Doubling and then shifting by 5 takes 1 to
// 7, while shifting and then doubling takes it to 12.
Affine Then(const Affine& first, const Affine& second) {
    return {second.a * first.a + second.c * first.b,
            second.b * first.a + second.d * first.b,
            second.a * first.c + second.c * first.d,
            second.b * first.c + second.d * first.d,
            second.a * first.e + second.c * first.f + second.e,
            second.b * first.e + second.d * first.f + second.f};
}

// Needs a map that does not flatten the plane: a triangle without area makes the determinant zero.
Affine Inverse(const Affine& m) {
    const Extended det = m.a * m.d - m.b * m.c;
    Affine r{Div(m.d, det), Div(-m.b, det), Div(-m.c, det), Div(m.a, det), 0, 0};
    // The shift is chosen so that (e, f) goes back to the origin. For a doubling with a shift of
    // 6, r.a is 0.5 and r.e is -3, which takes 6 to 0.
    r.e = -(r.a * m.e + r.c * m.f);
    r.f = -(r.b * m.e + r.d * m.f);
    return r;
}

// The map taking the image's P0, P1, P2 (pixels) onto the face's corners (mm on the paper).
Affine ImageToFace(const std::array<TSglPoint, 3>& k, const KitFace& face) {
    const KitPoint k0{k[0].x, k[0].y}, k1{k[1].x, k[1].y}, k2{k[2].x, k[2].y};
    // Takes the unit triangle (0, 0), (1, 0), (0, 1) onto the three image points; `toFace` does
    // the same for the face.
    const Affine fromUnit{k1.x - k0.x, k1.y - k0.y, k2.x - k0.x, k2.y - k0.y, k0.x, k0.y};
    const KitPoint c0 = face.Corners[0], c1 = face.Corners[1], c2 = face.Corners[2];
    const Affine toFace{c1.x - c0.x, c1.y - c0.y, c2.x - c0.x, c2.y - c0.y, c0.x, c0.y};
    // From pixels back to the unit triangle, then on to the paper. Corners are matched by index,
    // so a face whose corners run the other way round gets its image mirrored.
    return Then(Inverse(fromUnit), toFace);
}

// The face grown by d on every side: the clip of its image, so that neighbouring faces' images
// overlap a little instead of leaving the background to show through where their edges meet.
std::array<KitPoint, 3> Grown(const std::array<KitPoint, 3>& c, Extended d) {
    // Twice the signed area; the sign tells which way round the corners run.
    const Extended turn = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x);
    const Extended side = turn > 0 ? -1 : 1;  // which normal points out
    std::array<KitPoint, 3> out{};
    for (size_t i = 0; i < 3; ++i) {
        const KitPoint p = c[i], prev = c[(i + 2) % 3], next = c[(i + 1) % 3];
        auto outward = [&](KitPoint a, KitPoint b) {
            const Extended len = std::hypot(b.x - a.x, b.y - a.y);
            return KitPoint{side * -(b.y - a.y) / len, side * (b.x - a.x) / len};
        };
        // The corner moves so that both its edges lie d further out: along the sum of their normals.
        const KitPoint n1 = outward(prev, p), n2 = outward(p, next);
        const Extended dot = n1.x * n2.x + n1.y * n2.y;
        // Moving a corner by k (n1 + n2) shifts each of its edges outwards by k (1 + dot), so this
        // k makes the shift exactly d. At a right angle dot is 0 and the corner moves by d along
        // both normals; in an equilateral triangle dot is -0.5 and the corner moves 2d.
        const Extended k = d / (1 + dot);
        out[i] = {p.x + k * (n1.x + n2.x), p.y + k * (n1.y + n2.y)};
    }
    return out;
}

// Applied to both faces at a shared edge, so their images overlap by 0.1 mm there.
constexpr Extended kImageOverlapMm = 0.05L;

// How many pixels the face image is grown by before it is stretched over the faces: enough for the
// bleed round every face when the page has marks.
int32_t ImagePad(const Kit& kit, const KitImage& image) {
    constexpr int32_t kLeast = 4;
    // Without registration marks there is no bleed to fill, and without a face there is nothing to
    // measure the scale on.
    if (!kit.Area.Marks || kit.Sheets.empty() || kit.Sheets.front().Faces.empty()) return kLeast;
    const KitFace& f = kit.Sheets.front().Faces.front();
    // The same edge, from corner 0 to corner 1, measured in image pixels and then in millimetres.
    // 400 pixels over 50 mm is 8 pixels per mm. The scale comes from the first face of the first
    // sheet and is used for the whole kit.
    const Extended px = std::hypot(static_cast<Extended>(image.Corners[1].x) - image.Corners[0].x,
                                   static_cast<Extended>(image.Corners[1].y) - image.Corners[0].y);
    const Extended mm = std::hypot(f.Corners[1].x - f.Corners[0].x, f.Corners[1].y - f.Corners[0].y);
    return std::max(kLeast, BleedPad(px / mm));
}

// Accepts a null pointer, a missing picture and one without pixels; in each case the writers leave
// out the images and still draw the lines.
bool HasImage(const KitImage* image) {
    return image && image->Image && image->Image->Width() > 0 && image->Image->Height() > 0;
}

// The text's baseline start and direction, for renderers that anchor text at its baseline.
struct Baseline {
    KitPoint Middle;  // the middle of the baseline
    Extended Cos, Sin;
};

// Goes from the label's centre down by half its height, where "down" turns with the label. At
// height 4 and centre (10, 10) the baseline's middle is (10, 12) for an upright label and (8, 10)
// after a quarter turn.
Baseline BaselineOf(const KitLabel& l) {
    const Extended c = std::cos(l.Angle), s = std::sin(l.Angle);
    // "Up" for the glyphs is (s, -c) on the y-down page.
    return {{l.Centre.x - s * l.Height / 2, l.Centre.y + c * l.Height / 2}, c, s};
}

// A label's height is the height of its capitals, so the font size is the height divided by this:
// 3.6 mm needs an em of 5.
constexpr Extended kCapHeight = 0.72L;  // of the em, for the sans faces the SVG names
// The outline and fold halo go on the printed sheet. kCutMm is for the Cut and Score layers, and
// kFoldMm for the Fold layer.
constexpr Extended kOutlineMm = kKitOutlineMm, kFoldMm = 0.15L, kCutMm = 0.025L;
constexpr Extended kDashOn = kKitDashOn, kDashOff = kKitDashOff;
constexpr Extended kHaloMm = 0.6L;
constexpr Extended kFoldHaloMm = kKitFoldHaloMm;
constexpr TColor kFlapTint = kKitFlapTint;
// The SVG and PDF spellings of kFlapTint: 0xe6 is 230, and 230 / 255 is 0.902. All three have to
// change together.
constexpr const char* kFlapTintSvg = "#e6e6e6";
constexpr const char* kFlapTintPdf = "0.902";

// A label's text with the separator as the one byte the PDF's and the raster's glyphs know it by.
std::string SingleBytes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Afterwards one byte stands for one glyph, which Glyph, KitCharAdvance and HelveticaWidth
        // rely on as they step through the text. The loop adds 1 itself, so the skip is one less
        // than the separator's length.
        if (text.substr(i).starts_with(kOtherPieceSeparator)) {
            out += '\xB7';
            i += kOtherPieceSeparator.size() - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

const char* LabelClass(KitLabelKind k) {
    switch (k) {
        case KitLabelKind::Seam: return "seam";
        case KitLabelKind::Piece: return "piece";
        case KitLabelKind::Sheet: return "sheet";
    }
    return "";
}

}  // namespace

// ---- SVG ----

std::string WriteKitSvg(const Kit& kit, size_t n, const KitImage* image) {
    return WriteKitSvg(kit, n, image, KitFileOptions{});
}

// Builds up to five layers. Print holds the images, flaps, outlines, dashes and numbers, Cut the
// outlines by themselves, and Fold the folds by themselves; then come the registration marks and
// Score. A cut-only file leaves out Print and Fold, while Score depends on its own option, so it
// can appear with or without them.
std::string WriteKitSvg(const Kit& kit, size_t n, const KitImage* image, const KitFileOptions& options) {
    BledFaceImage bled;
    // `n` counts from 0 and at() throws when there is no such sheet; the title shows n + 1.
    const KitSheet& sheet = kit.Sheets.at(n);
    const ExportPage& area = kit.Area;
    const SheetSettings& st = kit.Settings;
    std::string svg;
    svg.reserve(8192 + sheet.Faces.size() * 1024);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    svg +=
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n"
        "     xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" version=\"1.1\"\n";
    svg += "     width=\"" + Num(area.Paper.WidthMm) + "mm\" height=\"" + Num(area.Paper.HeightMm) +
           "mm\" viewBox=\"0 0 " + Num(area.Paper.WidthMm) + " " + Num(area.Paper.HeightMm) + "\">\n";
    svg += "  <title>Vorinth kit " + std::to_string(st.SideA) + "-" + std::to_string(st.SideB) + "-" +
           std::to_string(st.SideC) + " mm, sheet " + std::to_string(n + 1) + " of " +
           std::to_string(kit.Sheets.size()) + "</title>\n";
    // Placed ahead of the embedded picture, since IsKitSheet reads just the first 4096 bytes and
    // the picture's data would push the marker out of reach.
    svg += "  <metadata>" + std::string(kKitSheetMarker) + "</metadata>\n";
    const bool print = !options.CutFile.CutOnly, images = print && HasImage(image);
    const bool bleed = images && area.Marks.has_value();
    if (images) {
        // The picture is grown by a margin, which moves its corners. From here on the pixels and
        // corners of `bled` belong together and must not be mixed with those of `image`.
        bled = BleedFaceImage(*image, ImagePad(kit, *image));
        // The picture is embedded once, and each face refers to it by id, so the file does not
        // grow by a whole picture per face.
        svg += "  <defs>\n    <image id=\"face-image\" x=\"0\" y=\"0\" width=\"" + std::to_string(bled.Pixels.Width()) +
               "\" height=\"" + std::to_string(bled.Pixels.Height()) +
               "\" preserveAspectRatio=\"none\" style=\"image-rendering:optimizeSpeed\" "
               "xlink:href=\"data:image/png;base64," +
               Base64(EncodePng(bled.Pixels, 0)) + "\"/>\n";
        for (size_t i = 0; i < sheet.Faces.size(); ++i) {
            const KitFace& f = sheet.Faces[i];
            // The clip ids count from 1 in step with the faces; the loop that uses them builds the
            // same numbers.
            const auto g = Grown(f.Corners, kImageOverlapMm);
            svg += "    <clipPath id=\"face-clip-" + std::to_string(i + 1) +
                   "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"M " + Pt(g[0]) + " L " + Pt(g[1]) + " L " + Pt(g[2]) +
                   " Z\"/></clipPath>\n";
            if (!bleed) continue;
            const std::vector<KitPoint> b = BleedOutline(f.Corners);
            std::string d;
            for (size_t k = 0; k < b.size(); ++k) d += (k ? " L " : "M ") + Pt(b[k]);
            svg += "    <clipPath id=\"face-bleed-" + std::to_string(i + 1) +
                   "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"" + d + " Z\"/></clipPath>\n";
        }
        svg += "  </defs>\n";
    }
    if (print) {
        svg += "  <g id=\"print\" inkscape:groupmode=\"layer\" inkscape:label=\"Print\">\n";
        // The bleeds first, so that every face shows its own image over a neighbour's bleed.
        for (const char* clip : {"face-bleed-", "face-clip-"}) {
            // Compares the text rather than the pointers. Without marks the bleed clips were never
            // defined, so that pass has to be skipped.
            if (!images || (!bleed && clip == std::string_view("face-bleed-"))) continue;
            for (size_t i = 0; i < sheet.Faces.size(); ++i) {
                // The clip sits on the group and the matrix on the image inside it. The clip path
                // is in page millimetres, and on the same element it would be transformed along
                // with the image.
                const Affine m = ImageToFace(bled.Corners, sheet.Faces[i]);
                svg += "    <g clip-path=\"url(#" + std::string(clip) + std::to_string(i + 1) +
                       ")\"><use xlink:href=\"#face-image\" "
                       "transform=\"matrix(" +
                       Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f) +
                       ")\"/></g>\n";
            }
        }
        // Where each face and flap lies, drawn by the outlines and folds below rather than stroked itself:
        // a hinge stroked solid would hide its fold's dashes.
        svg += "    <g fill=\"none\" stroke=\"none\">\n";
        for (size_t i = 0; i < sheet.Faces.size(); ++i) {
            const KitFace& f = sheet.Faces[i];
            svg += std::string("      <path class=\"face") + (f.Mirrored ? " mirrored" : "") + "\" d=\"M " +
                   Pt(f.Corners[0]) + " L " + Pt(f.Corners[1]) + " L " + Pt(f.Corners[2]) + " Z\"/>\n";
        }
        // The group around these paths has neither fill nor stroke; a flap's own fill attribute
        // overrides that, while the face paths stay invisible.
        for (const KitFlap& f : sheet.Flaps) {
            std::string d;
            for (size_t i = 0; i < f.Outline.size(); ++i) d += (i ? " L " : "M ") + Pt(f.Outline[i]);
            svg += "      <path class=\"flap\" d=\"" + d + " Z\" fill=\"" + kFlapTintSvg + "\"/>\n";
        }
        svg += "    </g>\n";
        svg += "    <g fill=\"none\" stroke=\"#000000\" stroke-width=\"" + Num(kOutlineMm) +
               "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
        for (const KitPiece& p : sheet.Pieces) {
            std::string d;
            for (size_t i = 0; i < p.Outline.size(); ++i) d += (i ? " L " : "M ") + Pt(p.Outline[i]);
            svg += "      <path class=\"outline\" d=\"" + d + " Z\"/>\n";
        }
        svg += "    </g>\n";
        // All halos are drawn before any dashes, so that where folds meet, one fold's halo cannot
        // wipe out another's dashes. Butt caps stop the halo at the fold's ends.
        svg += "    <g fill=\"none\" stroke=\"#ffffff\" stroke-width=\"" + Num(kFoldHaloMm) +
               "\" stroke-linecap=\"butt\">\n";
        for (const KitLine& l : sheet.Folds)
            svg += "      <path class=\"fold-halo\" d=\"M " + Pt(l.From) + " L " + Pt(l.To) + "\"/>\n";
        svg += "    </g>\n";
        svg += "    <g fill=\"none\" stroke=\"#000000\" stroke-width=\"" + Num(kOutlineMm) + "\" stroke-dasharray=\"" +
               Num(kDashOn) + "," + Num(kDashOff) + "\">\n";
        for (const KitLine& l : sheet.Folds)
            svg += "      <path class=\"mountain\" d=\"M " + Pt(l.From) + " L " + Pt(l.To) + "\"/>\n";
        svg += "    </g>\n";
        // The bar under a number that reads as another turned half round, haloed as the digits are.
        for (const bool halo : {true, false}) {
            // Gathered first, so that a sheet without marked numbers gets no empty group. The halo
            // pass runs over all labels before the black pass.
            std::string marks;
            for (const KitLabel& l : sheet.Labels) {
                if (!l.Marked) continue;
                const KitMarkLine m = KitMarkOf(l);
                marks += std::string("      <path class=\"") + (halo ? "mark-halo" : "mark") + "\" d=\"M " +
                         Pt(m.From) + " L " + Pt(m.To) + "\" stroke-width=\"" +
                         Num(halo ? m.Width + kMarkHaloMm : m.Width) + "\"/>\n";
            }
            if (!marks.empty())
                svg += std::string("    <g fill=\"none\" stroke=\"") + (halo ? "#ffffff" : "#000000") +
                       "\" stroke-linecap=\"round\">\n" + marks + "    </g>\n";
        }
        // White round the glyphs keeps the numbers legible on a dark pattern.
        svg += "    <g fill=\"#000000\" stroke=\"#ffffff\" stroke-width=\"" + Num(kHaloMm) +
               "\" stroke-linejoin=\"round\" paint-order=\"stroke\" "
               "font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" text-anchor=\"middle\">\n";
        for (const KitLabel& l : sheet.Labels) {
            const Baseline b = BaselineOf(l);
            // SVG's rotate takes degrees, and with y down it turns the same way as the label's
            // angle. The text is anchored at its middle and turned about that same point, so it
            // stays centred on its baseline at any angle.
            const Extended deg = l.Angle * 180 / Pi;
            svg += std::string("      <text class=\"") + LabelClass(l.Kind) + "\" x=\"" + Num(b.Middle.x) + "\" y=\"" +
                   Num(b.Middle.y) + "\" font-size=\"" + Num(l.Height / kCapHeight) + "\"" +
                   (std::abs(deg) > 1e-9L
                        ? " transform=\"rotate(" + Num(deg) + " " + Num(b.Middle.x) + " " + Num(b.Middle.y) + ")\""
                        : std::string()) +
                   ">" + l.Text + "</text>\n";
        }
        svg += "    </g>\n  </g>\n";
    }
    // The piece outlines once more, as hairlines with a layer and an id of their own, so that a
    // cutting program can pick them out. This layer is written whatever the options say.
    svg += "  <g id=\"cut\" inkscape:groupmode=\"layer\" inkscape:label=\"Cut\">\n";
    for (const KitPiece& p : sheet.Pieces) {
        std::string d;
        for (size_t i = 0; i < p.Outline.size(); ++i) d += (i ? " L " : "M ") + Pt(p.Outline[i]);
        svg += "    <path id=\"cut-" + p.Letter + "\" d=\"" + d +
               " Z\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"" + Num(kCutMm) + "\"/>\n";
    }
    svg += "  </g>\n";
    if (print) {
        svg += "  <g id=\"fold\" inkscape:groupmode=\"layer\" inkscape:label=\"Fold\">\n";
        for (const KitLine& l : sheet.Folds)
            svg += "    <path class=\"mountain\" d=\"M " + Pt(l.From) + " L " + Pt(l.To) +
                   "\" fill=\"none\" stroke=\"#0000ff\" stroke-width=\"" + Num(kFoldMm) + "\" stroke-dasharray=\"" +
                   Num(kDashOn) + "," + Num(kDashOff) + "\"/>\n";
        svg += "  </g>\n";
    }
    svg += SvgMarksLayer(area);
    // The folds again, as unbroken lines.
    if (options.CutFile.Score) {
        svg += "  <g id=\"score\" inkscape:groupmode=\"layer\" inkscape:label=\"Score\">\n";
        for (const KitLine& l : sheet.Folds)
            svg += "    <path d=\"M " + Pt(l.From) + " L " + Pt(l.To) +
                   "\" fill=\"none\" stroke=\"#00a000\" stroke-width=\"" + Num(kCutMm) + "\"/>\n";
        svg += "  </g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// ---- PNG: the sheet rasterised here, so that it needs no toolkit ----

namespace {

// Strokes of the letters and digits the kit prints, in a box 0.6 wide and 1 high, y up.
const std::vector<std::vector<std::pair<float, float>>>& Glyph(char ch) {
    using S = std::vector<std::vector<std::pair<float, float>>>;
    // Built once, on the first call. Each glyph is a list of polylines, which the raster draws
    // with a round pen, so the separator's stroke of 0.06 comes out as a dot. 0 and O share one
    // shape, and the tail of Q reaches slightly outside the box.
    static const std::map<char, S> glyphs = {
        {'0',
         {{{0.1f, 0}, {0, 0.1f}, {0, 0.9f}, {0.1f, 1}, {0.5f, 1}, {0.6f, 0.9f}, {0.6f, 0.1f}, {0.5f, 0}, {0.1f, 0}}}},
        {'1', {{{0.15f, 0.8f}, {0.3f, 1}, {0.3f, 0}}, {{0.1f, 0}, {0.5f, 0}}}},
        {'2', {{{0, 0.9f}, {0.1f, 1}, {0.5f, 1}, {0.6f, 0.9f}, {0.6f, 0.6f}, {0, 0}, {0.6f, 0}}}},
        {'3',
         {{{0, 0.9f}, {0.1f, 1}, {0.5f, 1}, {0.6f, 0.9f}, {0.6f, 0.6f}, {0.5f, 0.5f}, {0.2f, 0.5f}},
          {{0.5f, 0.5f}, {0.6f, 0.4f}, {0.6f, 0.1f}, {0.5f, 0}, {0.1f, 0}, {0, 0.1f}}}},
        {'4', {{{0.45f, 0}, {0.45f, 1}, {0, 0.3f}, {0.6f, 0.3f}}}},
        {'5',
         {{{0.6f, 1},
           {0, 1},
           {0, 0.55f},
           {0.5f, 0.55f},
           {0.6f, 0.45f},
           {0.6f, 0.1f},
           {0.5f, 0},
           {0.1f, 0},
           {0, 0.1f}}}},
        {'6',
         {{{0.6f, 0.9f},
           {0.5f, 1},
           {0.1f, 1},
           {0, 0.9f},
           {0, 0.1f},
           {0.1f, 0},
           {0.5f, 0},
           {0.6f, 0.1f},
           {0.6f, 0.45f},
           {0.5f, 0.55f},
           {0, 0.55f}}}},
        {'7', {{{0, 1}, {0.6f, 1}, {0.2f, 0}}}},
        {'8',
         {{{0.1f, 0.5f},
           {0, 0.6f},
           {0, 0.9f},
           {0.1f, 1},
           {0.5f, 1},
           {0.6f, 0.9f},
           {0.6f, 0.6f},
           {0.5f, 0.5f},
           {0.1f, 0.5f},
           {0, 0.4f},
           {0, 0.1f},
           {0.1f, 0},
           {0.5f, 0},
           {0.6f, 0.1f},
           {0.6f, 0.4f},
           {0.5f, 0.5f}}}},
        {'9',
         {{{0, 0.1f},
           {0.1f, 0},
           {0.5f, 0},
           {0.6f, 0.1f},
           {0.6f, 0.9f},
           {0.5f, 1},
           {0.1f, 1},
           {0, 0.9f},
           {0, 0.55f},
           {0.1f, 0.45f},
           {0.6f, 0.45f}}}},
        {'/', {{{0, 0}, {0.6f, 1}}}},
        {'\xB7', {{{0.27f, 0.5f}, {0.33f, 0.5f}}}},
        {'A', {{{0, 0}, {0.3f, 1}, {0.6f, 0}}, {{0.12f, 0.4f}, {0.48f, 0.4f}}}},
        {'B',
         {{{0, 0}, {0, 1}, {0.45f, 1}, {0.55f, 0.9f}, {0.55f, 0.6f}, {0.45f, 0.5f}, {0, 0.5f}},
          {{0.45f, 0.5f}, {0.6f, 0.4f}, {0.6f, 0.1f}, {0.5f, 0}, {0, 0}}}},
        {'C', {{{0.6f, 0.1f}, {0.5f, 0}, {0.1f, 0}, {0, 0.1f}, {0, 0.9f}, {0.1f, 1}, {0.5f, 1}, {0.6f, 0.9f}}}},
        {'D', {{{0, 0}, {0, 1}, {0.4f, 1}, {0.6f, 0.8f}, {0.6f, 0.2f}, {0.4f, 0}, {0, 0}}}},
        {'E', {{{0.6f, 0}, {0, 0}, {0, 1}, {0.6f, 1}}, {{0, 0.5f}, {0.45f, 0.5f}}}},
        {'F', {{{0, 0}, {0, 1}, {0.6f, 1}}, {{0, 0.5f}, {0.45f, 0.5f}}}},
        {'G',
         {{{0.6f, 0.9f},
           {0.5f, 1},
           {0.1f, 1},
           {0, 0.9f},
           {0, 0.1f},
           {0.1f, 0},
           {0.5f, 0},
           {0.6f, 0.1f},
           {0.6f, 0.45f},
           {0.35f, 0.45f}}}},
        {'H', {{{0, 0}, {0, 1}}, {{0.6f, 0}, {0.6f, 1}}, {{0, 0.5f}, {0.6f, 0.5f}}}},
        {'I', {{{0.3f, 0}, {0.3f, 1}}, {{0.1f, 0}, {0.5f, 0}}, {{0.1f, 1}, {0.5f, 1}}}},
        {'J', {{{0.6f, 1}, {0.6f, 0.1f}, {0.5f, 0}, {0.1f, 0}, {0, 0.1f}, {0, 0.3f}}}},
        {'K', {{{0, 0}, {0, 1}}, {{0.6f, 1}, {0, 0.4f}}, {{0.2f, 0.6f}, {0.6f, 0}}}},
        {'L', {{{0, 1}, {0, 0}, {0.6f, 0}}}},
        {'M', {{{0, 0}, {0, 1}, {0.3f, 0.5f}, {0.6f, 1}, {0.6f, 0}}}},
        {'N', {{{0, 0}, {0, 1}, {0.6f, 0}, {0.6f, 1}}}},
        {'O',
         {{{0.1f, 0}, {0, 0.1f}, {0, 0.9f}, {0.1f, 1}, {0.5f, 1}, {0.6f, 0.9f}, {0.6f, 0.1f}, {0.5f, 0}, {0.1f, 0}}}},
        {'P', {{{0, 0}, {0, 1}, {0.5f, 1}, {0.6f, 0.9f}, {0.6f, 0.6f}, {0.5f, 0.5f}, {0, 0.5f}}}},
        {'Q',
         {{{0.1f, 0}, {0, 0.1f}, {0, 0.9f}, {0.1f, 1}, {0.5f, 1}, {0.6f, 0.9f}, {0.6f, 0.1f}, {0.5f, 0}, {0.1f, 0}},
          {{0.35f, 0.25f}, {0.65f, -0.05f}}}},
        {'R',
         {{{0, 0}, {0, 1}, {0.5f, 1}, {0.6f, 0.9f}, {0.6f, 0.6f}, {0.5f, 0.5f}, {0, 0.5f}}, {{0.3f, 0.5f}, {0.6f, 0}}}},
        {'S',
         {{{0.6f, 0.9f},
           {0.5f, 1},
           {0.1f, 1},
           {0, 0.9f},
           {0, 0.6f},
           {0.1f, 0.5f},
           {0.5f, 0.5f},
           {0.6f, 0.4f},
           {0.6f, 0.1f},
           {0.5f, 0},
           {0.1f, 0},
           {0, 0.1f}}}},
        {'T', {{{0, 1}, {0.6f, 1}}, {{0.3f, 1}, {0.3f, 0}}}},
        {'U', {{{0, 1}, {0, 0.1f}, {0.1f, 0}, {0.5f, 0}, {0.6f, 0.1f}, {0.6f, 1}}}},
        {'V', {{{0, 1}, {0.3f, 0}, {0.6f, 1}}}},
        {'W', {{{0, 1}, {0.15f, 0}, {0.3f, 0.6f}, {0.45f, 0}, {0.6f, 1}}}},
        {'X', {{{0, 0}, {0.6f, 1}}, {{0, 1}, {0.6f, 0}}}},
        {'Y', {{{0, 1}, {0.3f, 0.5f}, {0.6f, 1}}, {{0.3f, 0.5f}, {0.3f, 0}}}},
        {'Z', {{{0, 1}, {0.6f, 1}, {0, 0}, {0.6f, 0}}}},
    };
    // A character without a shape draws nothing, though the caller still moves its pen on. It is
    // static so that the returned reference stays valid.
    static const S none;
    const auto it = glyphs.find(ch);
    return it == glyphs.end() ? none : it->second;
}

// Paints shapes given in paper millimetres into a pixel buffer that it refers to and does not own.
// Each pixel is decided by its centre and then overwritten, with no blending, so the order of
// calls decides what shows. Parts outside the buffer are skipped.
class Raster {
public:
    // Paper point (x, y) mm lands on pixel ((x - originX) k, (y - originY) k).
    Raster(PixelBuffer& px, Extended pxPerMm, KitPoint origin = {}) : px_(px), k_(pxPerMm), o_(origin) {}

    // A stroke of `widthMm`, as a capsule round the segment.
    void Line(KitPoint a, KitPoint b, Extended widthMm, TColor colour) {
        // At least half a pixel, so that thin lines stay unbroken. At 100 dpi, 0.1 mm is about
        // 0.39 pixels and the radius of 0.2 is raised to 0.5.
        const Extended r = std::max(widthMm * k_ / 2, Extended(0.5L));
        const Extended ax = (a.x - o_.x) * k_, ay = (a.y - o_.y) * k_, bx = (b.x - o_.x) * k_, by = (b.y - o_.y) * k_;
        const int32_t x0 = static_cast<int32_t>(std::floor(std::min(ax, bx) - r)),
                      x1 = static_cast<int32_t>(std::ceil(std::max(ax, bx) + r));
        const int32_t y0 = static_cast<int32_t>(std::floor(std::min(ay, by) - r)),
                      y1 = static_cast<int32_t>(std::ceil(std::max(ay, by) + r));
        const Extended dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        for (int32_t y = std::max(y0, 0); y <= std::min(y1, px_.Height() - 1); ++y)
            for (int32_t x = std::max(x0, 0); x <= std::min(x1, px_.Width() - 1); ++x) {
                const Extended cx = x + 0.5L, cy = y + 0.5L;
                // How far along the segment the point nearest to this pixel lies. The clamp below
                // gives the line its round ends; a segment without length keeps t at 0 and becomes
                // a dot.
                Extended t = len2 > 0 ? ((cx - ax) * dx + (cy - ay) * dy) / len2 : 0;
                t = std::clamp(t, Extended(0), Extended(1));
                const Extended ex = cx - (ax + t * dx), ey = cy - (ay + t * dy);
                if (ex * ex + ey * ey <= r * r) px_.Set(x, y, colour);
            }
    }

    // The dash pattern starts at `a`, and a last dash that would pass `b` is cut there. Each dash
    // goes through Line and so gets round ends: at a width of 0.1 mm a dash of 1.5 measures 1.6
    // and the gap 0.9, as long as the pen is wider than a pixel.
    void Dashed(KitPoint a, KitPoint b, Extended widthMm, TColor colour) {
        const Extended len = std::hypot(b.x - a.x, b.y - a.y);
        if (len <= 0) return;
        for (Extended s = 0; s < len; s += kDashOn + kDashOff) {
            const Extended e = std::min(len, s + kDashOn);
            Line({a.x + (b.x - a.x) * s / len, a.y + (b.y - a.y) * s / len},
                 {a.x + (b.x - a.x) * e / len, a.y + (b.y - a.y) * e / len}, widthMm, colour);
        }
    }

    // Every pixel whose centre lies in the face, or within half a pixel of it, so that neighbours meet.
    void Image(const KitFace& face, const PixelBuffer& image, const Affine& imageToFace) {
        // Works backwards, from each page pixel to the image, so that every pixel of the face gets
        // a colour whatever the scale between the two.
        const Affine toImage = Inverse(imageToFace);
        Extended xs[3], ys[3];
        for (int i = 0; i < 3; ++i)
            xs[i] = (face.Corners[static_cast<size_t>(i)].x - o_.x) * k_,
            ys[i] = (face.Corners[static_cast<size_t>(i)].y - o_.y) * k_;
        // The sign makes the edge distances below positive on the inside for either direction of
        // the corners, which mirrored faces need.
        const Extended turn = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
        const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(std::min({xs[0], xs[1], xs[2]}) - 1)));
        const int32_t x1 =
            std::min(px_.Width() - 1, static_cast<int32_t>(std::ceil(std::max({xs[0], xs[1], xs[2]}) + 1)));
        const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(std::min({ys[0], ys[1], ys[2]}) - 1)));
        const int32_t y1 =
            std::min(px_.Height() - 1, static_cast<int32_t>(std::ceil(std::max({ys[0], ys[1], ys[2]}) + 1)));
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const Extended cx = x + 0.5L, cy = y + 0.5L;
                bool in = true;
                for (int i = 0; i < 3 && in; ++i) {
                    const int j = (i + 1) % 3;
                    const Extended ex = xs[j] - xs[i], ey = ys[j] - ys[i];
                    // The distance in pixels from this edge, positive inside. Allowing -0.5 makes
                    // neighbouring faces share the pixels along their common edge, where the face
                    // drawn later wins.
                    const Extended d =
                        (ex * (cy - ys[i]) - ey * (cx - xs[i])) / std::hypot(ex, ey) * (turn > 0 ? 1 : -1);
                    in = d >= -0.5L;
                }
                if (!in) continue;
                const KitPoint q = toImage({cx / k_ + o_.x, cy / k_ + o_.y});
                // Takes the nearest pixel without smoothing. The clamp catches pixels just outside
                // the face that would read past the image's border.
                const int32_t ix = std::clamp(static_cast<int32_t>(std::floor(q.x)), 0, image.Width() - 1);
                const int32_t iy = std::clamp(static_cast<int32_t>(std::floor(q.y)), 0, image.Height() - 1);
                px_.Set(x, y, image.Get(ix, iy));
            }
    }

    // Every pixel whose centre lies inside the outline (any simple polygon), by crossings.
    void Fill(const std::vector<KitPoint>& outline, TColor colour) {
        Cover(outline, [&](int32_t x, int32_t y, Extended, Extended) { px_.Set(x, y, colour); });
    }

    // The same pixels painted with the image, as Image paints a face.
    void ImageIn(const std::vector<KitPoint>& outline, const PixelBuffer& image, const Affine& imageToFace) {
        // Unlike Image, this allows no extra half pixel and takes an outline with any number of
        // corners, which is what the bleeds need.
        const Affine toImage = Inverse(imageToFace);
        Cover(outline, [&](int32_t x, int32_t y, Extended cx, Extended cy) {
            const KitPoint q = toImage({cx / k_ + o_.x, cy / k_ + o_.y});
            const int32_t ix = std::clamp(static_cast<int32_t>(std::floor(q.x)), 0, image.Width() - 1);
            const int32_t iy = std::clamp(static_cast<int32_t>(std::floor(q.y)), 0, image.Height() - 1);
            px_.Set(x, y, image.Get(ix, iy));
        });
    }

    // Calls `paint` with each pixel inside the outline and the pixel's centre, and leaves the
    // colour to the caller. Fewer than three points enclose nothing.
    template <typename Paint>
    void Cover(const std::vector<KitPoint>& outline, const Paint& paint) {
        if (outline.size() < 3) return;
        Extended x0 = 1e30L, y0 = 1e30L, x1 = -1e30L, y1 = -1e30L;
        std::vector<KitPoint> p;
        for (const KitPoint& q : outline) {
            p.push_back({(q.x - o_.x) * k_, (q.y - o_.y) * k_});
            x0 = std::min(x0, p.back().x), x1 = std::max(x1, p.back().x);
            y0 = std::min(y0, p.back().y), y1 = std::max(y1, p.back().y);
        }
        for (int32_t y = std::max(0, static_cast<int32_t>(std::floor(y0)));
             y <= std::min(px_.Height() - 1, static_cast<int32_t>(std::ceil(y1))); ++y)
            for (int32_t x = std::max(0, static_cast<int32_t>(std::floor(x0)));
                 x <= std::min(px_.Width() - 1, static_cast<int32_t>(std::ceil(x1))); ++x) {
                const Extended cx = x + 0.5L, cy = y + 0.5L;
                // Flips at each edge crossed on the way right from the pixel's centre; an odd
                // number of crossings means inside. In a square from 0 to 10, a centre at 4.5
                // meets one edge, and a centre at 12.5 meets none. The comparison of the two ends
                // also rules out level edges, so the division is never by zero.
                bool in = false;
                for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                    if ((p[i].y > cy) != (p[j].y > cy) &&
                        cx < (p[j].x - p[i].x) * (cy - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                        in = !in;
                if (in) paint(x, y, cx, cy);
            }
    }

    // Both halos go down before any black. With the number finished first, the bar's halo could
    // cut into the digits' lower edge.
    void Text(const KitLabel& l) {
        const std::string text = SingleBytes(l.Text);
        const KitMarkLine m = KitMarkOf(l);
        if (l.Marked) Line(m.From, m.To, m.Width + kMarkHaloMm, clWhite);
        // The pen is 12 percent of the height: a label 4 mm high is drawn 0.48 mm wide over a halo
        // of 1.08, which leaves 0.3 mm of white on each side.
        Strokes(l, text, l.Height * 0.12L + kHaloMm, clWhite);
        if (l.Marked) Line(m.From, m.To, m.Width, clBlack);
        Strokes(l, text, l.Height * 0.12L, clBlack);
    }

    void Strokes(const KitLabel& l, const std::string& text, Extended widthMm, TColor colour) {
        const Baseline b = BaselineOf(l);
        // The width is taken from the label's own text and the glyphs from its single-byte form.
        // The label is centred as long as KitTextWidth agrees with the sum of the advances used
        // below.
        const Extended h = l.Height, width = KitTextWidth(l.Text, h);
        // Glyph (u, v) with v up goes to start + u d + v up, up = (sin, -cos) on the y-down page.
        const KitPoint start{b.Middle.x - b.Cos * width / 2, b.Middle.y - b.Sin * width / 2};
        auto at = [&](Extended u, Extended v) {
            return KitPoint{start.x + u * b.Cos + v * b.Sin, start.y + u * b.Sin - v * b.Cos};
        };
        Extended pen = 0;  // in heights
        for (const char ch : text) {
            // The cast matters for the separator: 0xB7 is negative where char is signed.
            const Extended advance = KitCharAdvance(static_cast<unsigned char>(ch));
            // Each glyph, 0.6 wide, in the middle of its advance.
            const Extended left = pen + (advance - 0.6L) / 2;
            for (const auto& stroke : Glyph(ch))
                for (size_t s = 0; s + 1 < stroke.size(); ++s)
                    Line(at((left + stroke[s].first) * h, stroke[s].second * h),
                         at((left + stroke[s + 1].first) * h, stroke[s + 1].second * h), widthMm, colour);
            pen += advance;
        }
    }

private:
    PixelBuffer& px_;
    Extended k_;
    KitPoint o_;
};

// Shared by the whole-paper and the printable-area renderers, which differ in the origin and
// buffer of `r`. The sequence is the layering: images lie at the bottom, and the numbers are drawn
// after the lines they may touch.
void DrawKitSheet(const Kit& kit, size_t n, Raster& r, const KitImage* image) {
    const KitSheet& sheet = kit.Sheets.at(n);
    if (HasImage(image)) {
        const BledFaceImage bled = BleedFaceImage(*image, ImagePad(kit, *image));
        // The bleeds first, so that every face shows its own image over a neighbour's bleed.
        if (kit.Area.Marks)
            for (const KitFace& f : sheet.Faces)
                r.ImageIn(BleedOutline(f.Corners), bled.Pixels, ImageToFace(bled.Corners, f));
        // Image covers half a pixel beyond each face, so this pass needs no grown outline as the
        // SVG and the PDF do.
        for (const KitFace& f : sheet.Faces) r.Image(f, bled.Pixels, ImageToFace(bled.Corners, f));
    }
    for (const KitFlap& f : sheet.Flaps) r.Fill(f.Outline, kFlapTint);
    for (const KitPiece& p : sheet.Pieces)
        for (size_t i = 0; i < p.Outline.size(); ++i)
            r.Line(p.Outline[i], p.Outline[(i + 1) % p.Outline.size()], kOutlineMm, clBlack);
    // Two loops on purpose: in a single one, the halo of a later fold could cover the dashes of an
    // earlier one where they meet.
    for (const KitLine& l : sheet.Folds) r.Line(l.From, l.To, kFoldHaloMm, clWhite);
    for (const KitLine& l : sheet.Folds) r.Dashed(l.From, l.To, kOutlineMm, clBlack);
    for (const KitLabel& l : sheet.Labels) r.Text(l);
    if (kit.Area.Marks)
        for (const RegistrationMark& m :
             MarksOnPaper(*kit.Area.Marks, kit.Area.Paper.WidthMm, kit.Area.Paper.HeightMm)) {
            std::vector<KitPoint> outline;
            for (const PaperPoint& p : m.Outline) outline.push_back({p.x, p.y});
            r.Fill(outline, clBlack);
        }
}

}  // namespace

// Covers the whole paper from its top left corner. At 300 dpi a width of 210 mm is 2480.3 pixels
// before rounding.
PixelBuffer RenderKitSheet(const Kit& kit, size_t n, int32_t dpi, const KitImage* image) {
    const Extended k = dpi / kMmPerInch;
    PixelBuffer px(Round(kit.Area.Paper.WidthMm * k), Round(kit.Area.Paper.HeightMm * k), clWhite);
    Raster r(px, k);
    DrawKitSheet(kit, n, r, image);
    return px;
}

// Puts the corner of the printable area at pixel (0, 0), for a buffer that spans just that area.
// The caller chooses the buffer's size; its old contents are wiped, and anything beyond its edges
// is cut off.
void RenderKitArea(const Kit& kit, size_t n, int32_t dpi, PixelBuffer& raster, const KitImage* image) {
    raster.Fill(clWhite);
    Raster r(raster, dpi / kMmPerInch, KitPoint{kit.Area.Margins.Left, kit.Area.Margins.Top});
    DrawKitSheet(kit, n, r, image);
}

// Uses the kit's margins for the origin, so the guide lines up with the sheets drawn by
// RenderKitArea.
void RenderKitGuideArea(const Kit& kit, const KitGuidePage& guide, int32_t dpi, PixelBuffer& raster) {
    raster.Fill(clWhite);
    RenderGuide(guide, dpi / kMmPerInch, KitPoint{kit.Area.Margins.Left, kit.Area.Margins.Top}, raster);
}

PixelBuffer RenderKitGuide(const KitGuidePage& guide, int32_t dpi) {
    const Extended k = dpi / kMmPerInch;
    PixelBuffer px(Round(guide.PaperWidth * k), Round(guide.PaperHeight * k), clWhite);
    RenderGuide(guide, k, {}, px);
    return px;
}

// ---- PDF: the page in points, y up; everything drawn in millimetres through one matrix ----

namespace {

// Helvetica's advance widths (thousandths of the em) for what the labels use.
Extended HelveticaWidth(const std::string& s) {
    static const std::map<char, int> w = {{' ', 278}, {'/', 278}, {'\xB7', 278}, {'A', 667}, {'B', 667}, {'C', 722},
                                          {'D', 722}, {'E', 667}, {'F', 611},    {'G', 778}, {'H', 722}, {'I', 278},
                                          {'J', 500}, {'K', 667}, {'L', 556},    {'M', 833}, {'N', 722}, {'O', 778},
                                          {'P', 667}, {'Q', 778}, {'R', 722},    {'S', 667}, {'T', 611}, {'U', 722},
                                          {'V', 667}, {'W', 944}, {'X', 667},    {'Y', 667}, {'Z', 611}};
    // The result is in ems. "12" followed by the separator and C adds 556, 556, 278 and 722, which
    // makes 2.112. A character outside the table counts as wide as a digit.
    Extended total = 0;
    for (const char c : s) {
        const auto it = w.find(c);
        total += (c >= '0' && c <= '9') ? 556 : it == w.end() ? 556 : it->second;
    }
    return total / 1000;
}

// Plays the part for Helvetica that kCapHeight plays for the SVG's fonts: label height divided by
// this is the font size.
constexpr Extended kHelveticaCap = 0.718L;

// PDF puts the operator after its numbers: m starts at the first point, l draws to each later one,
// and h closes the path.
std::string PathOf(const std::vector<KitPoint>& pts, bool close) {
    std::string d;
    for (size_t i = 0; i < pts.size(); ++i) d += Num(pts[i].x) + " " + Num(pts[i].y) + (i ? " l\n" : " m\n");
    if (close) d += "h\n";
    return d;
}

}  // namespace

// Collects the objects' bodies in a list, where an object's number is its position plus one, and
// writes the file at the end, when every byte offset can be known. The sheets become one page each
// in order, and the guide, if there is one, comes last.
std::string WriteKitPdf(const Kit& kit, const KitImage* image, const KitGuidePage* guide) {
    std::vector<std::string> objects;  // object i + 1
    // Returns the size after the push, which is the new object's number. GuidePdfContent gets this
    // same function, so its fonts join the one numbering.
    auto add = [&](std::string body) {
        objects.push_back(std::move(body));
        return objects.size();
    };
    // The catalog and page tree come first as empty placeholders, because the page objects need
    // the tree's number before the list of pages is known. Both are filled in after the last page.
    const size_t catalog = add(""), pagesObj = add(""),
                 font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
                 info = add("<< /Creator (" + std::string(kKitSheetMarker) + ") >>");
    const bool images = HasImage(image);
    size_t imageObj = 0;
    BledFaceImage bled;
    if (images) {
        // The picture becomes a single object that all pages share. As in the SVG, the grown
        // picture goes with its own corners.
        bled = BleedFaceImage(*image, ImagePad(kit, *image));
        // Three bytes per pixel, top row first, without padding between rows, as 8-bit DeviceRGB
        // expects.
        std::string rgb;
        rgb.reserve(static_cast<size_t>(bled.Pixels.Width()) * static_cast<size_t>(bled.Pixels.Height()) * 3);
        for (int32_t y = 0; y < bled.Pixels.Height(); ++y)
            for (int32_t x = 0; x < bled.Pixels.Width(); ++x) {
                const TColor c = bled.Pixels.Get(x, y);
                rgb.push_back(static_cast<char>(GetRValue(c)));
                rgb.push_back(static_cast<char>(GetGValue(c)));
                rgb.push_back(static_cast<char>(GetBValue(c)));
            }
        const std::string data = Deflated(rgb);
        imageObj = add("<< /Type /XObject /Subtype /Image /Width " + std::to_string(bled.Pixels.Width()) + " /Height " +
                       std::to_string(bled.Pixels.Height()) +
                       " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate false"
                       " /Filter /FlateDecode /Length " +
                       std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    // Points per millimetre, about 2.835. Each page's matrix flips y and adds the paper height: on
    // a sheet 297 mm high the top edge, y = 0, goes to 841.9 points and the bottom edge to 0.
    const Extended pt = 72 / kMmPerInch;
    const ExportPage& area = kit.Area;
    std::string kids;
    for (size_t n = 0; n < kit.Sheets.size(); ++n) {
        const KitSheet& sheet = kit.Sheets[n];
        std::string c;
        // Millimetres, y down, from the paper's top left corner.
        c += Num(pt) + " 0 0 " + Num(-pt) + " 0 " + Num(area.Paper.HeightMm * pt) + " cm\n";
        // The bleeds first, so that every face shows its own image over a neighbour's bleed.
        for (const bool bleed : {true, false}) {
            // The first pass, for the bleeds, is needed just when the page has marks.
            if (!images || (bleed && !area.Marks)) continue;
            for (const KitFace& f : sheet.Faces) {
                // The image's unit square, row 0 at its top, onto its pixels, then onto the face.
                const Extended iw = bled.Pixels.Width(), ih = bled.Pixels.Height();
                // PDF draws an image into the unit square with its top row at y = 1. This sends
                // (0, 1) to pixel (0, 0) and (0, 0) to the bottom left corner, (0, ih).
                const Affine unitToPixels{iw, 0, 0, -ih, 0, ih};
                const Affine m = Then(unitToPixels, ImageToFace(bled.Corners, f));
                // The narrow overlap for the face's own pass; a bleed is clipped by its wider
                // outline instead.
                const auto g = Grown(f.Corners, kImageOverlapMm);
                const std::string clip =
                    bleed ? PathOf(BleedOutline(f.Corners), true) : PathOf({g.begin(), g.end()}, true);
                // q and Q save and restore the state round each face. Without them the clips would
                // add up and the next matrix would apply on top of this one. "W n" sets the clip
                // without painting the path.
                c += "q\n" + clip + "W n\n" + Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " +
                     Num(m.e) + " " + Num(m.f) + " cm\n/Im1 Do\nQ\n";
            }
        }
        c += std::string(kFlapTintPdf) + " g\n";
        for (const KitFlap& f : sheet.Flaps) c += PathOf(f.Outline, true) + "f\n";
        // Width, caps and dashes stay set until changed, so the blocks from here to the labels
        // depend on their order.
        c += "0 G " + Num(kOutlineMm) + " w 1 J 1 j\n";
        for (const KitPiece& p : sheet.Pieces) c += PathOf(p.Outline, true) + "S\n";
        // A light halo under the dashes, as the SVG has, so the folds read on a dark pattern.
        c += "1 G " + Num(kFoldHaloMm) + " w 0 J\n";
        for (const KitLine& l : sheet.Folds) c += PathOf({l.From, l.To}, false) + "S\n";
        // Butt caps keep the dashes and gaps at their stated lengths.
        c += "0 G " + Num(kOutlineMm) + " w [" + Num(kDashOn) + " " + Num(kDashOff) + "] 0 d 0 J\n";
        for (const KitLine& l : sheet.Folds) c += PathOf({l.From, l.To}, false) + "S\n";
        // Ends the dash pattern and returns to round caps for the bars under the marked numbers,
        // which would otherwise come out dashed.
        c += "[] 0 d 1 J\n";
        for (const bool halo : {true, false})
            for (const KitLabel& l : sheet.Labels)
                if (l.Marked) {
                    const KitMarkLine m = KitMarkOf(l);
                    c += std::string(halo ? "1 G " : "0 G ") + Num(halo ? m.Width + kMarkHaloMm : m.Width) + " w\n" +
                         PathOf({m.From, m.To}, false) + "S\n";
                }
        // The fill is still the flaps' grey. Black is needed for the registration marks and for
        // the solid digits after them.
        c += "0 g\n";
        for (const CutPath& m : MarkPaths(area)) {
            std::vector<KitPoint> outline;
            for (const MmPoint& p : m.Points) outline.push_back({p.x, p.y});
            c += PathOf(outline, true) + "f\n";
        }
        for (const KitLabel& l : sheet.Labels) {
            const Baseline b = BaselineOf(l);
            const std::string text = SingleBytes(l.Text);
            const Extended fs = l.Height / kHelveticaCap;
            // Half the text's width in millimetres, for centring. "12" in a label 3.59 mm high has
            // a font size of 5, a width of 5.56 and a half of 2.78.
            const Extended half = HelveticaWidth(text) * fs / 2;
            const KitPoint start{b.Middle.x - b.Cos * half, b.Middle.y - b.Sin * half};
            // Glyph x along the baseline, glyph y "up" = (sin, -cos) on this y-down page.
            const std::string tm = Num(fs * b.Cos) + " " + Num(fs * b.Sin) + " " + Num(fs * b.Sin) + " " +
                                   Num(-fs * b.Cos) + " " + Num(start.x) + " " + Num(start.y) + " Tm (" + text +
                                   ") Tj ET\n";
            // A white halo stroked alone first, the solid digits over it, as the SVG paints them; the
            // halo's width is in text space.
            c += "BT /F1 1 Tf 1 G 1 Tr " + Num(kHaloMm / fs) + " w 1 j " + tm;
            // Each BT resets the text matrix, so the position is given again. "0 Tr" returns to
            // plain filling, since the rendering mode carries over from the halo.
            c += "BT /F1 1 Tf 0 Tr " + tm;
        }
        const std::string stream = Deflated(c);
        const size_t contents = add("<< /Length " + std::to_string(stream.size()) +
                                    " /Filter /FlateDecode >>\nstream\n" + stream + "\nendstream");
        const size_t page = add("<< /Type /Page /Parent " + std::to_string(pagesObj) + " 0 R /MediaBox [0 0 " +
                                Num(area.Paper.WidthMm * pt) + " " + Num(area.Paper.HeightMm * pt) +
                                "] /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >>" +
                                (images ? " /XObject << /Im1 " + std::to_string(imageObj) + " 0 R >>" : std::string()) +
                                " >> /Contents " + std::to_string(contents) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    if (guide) {
        // Filled by GuidePdfContent, which also adds the font objects, so the page object that
        // names these resources has to be added after that call.
        std::string resources;
        // The guide's shapes are in millimetres, y down, like the sheets, so they take the same
        // matrix. The page uses the kit's paper size.
        const std::string content = Num(pt) + " 0 0 " + Num(-pt) + " 0 " + Num(area.Paper.HeightMm * pt) + " cm\n" +
                                    GuidePdfContent(*guide, add, resources);
        const std::string stream = Deflated(content);
        const size_t contents = add("<< /Length " + std::to_string(stream.size()) +
                                    " /Filter /FlateDecode >>\nstream\n" + stream + "\nendstream");
        const size_t page = add("<< /Type /Page /Parent " + std::to_string(pagesObj) + " 0 R /MediaBox [0 0 " +
                                Num(area.Paper.WidthMm * pt) + " " + Num(area.Paper.HeightMm * pt) + "] /Resources " +
                                resources + " /Contents " + std::to_string(contents) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    // Fills the placeholders made at the start; the index is one less than the object's number.
    objects[catalog - 1] = "<< /Type /Catalog /Pages " + std::to_string(pagesObj) + " 0 R >>";
    objects[pagesObj - 1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kit.Sheets.size() + (guide ? 1 : 0)) + " >>";
    // The four bytes above 127 in the comment line show file tools that the content is binary.
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the position of the object's first byte.
        // Nothing may be inserted ahead of it later.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The table has one entry more than there are objects: entry 0 is the fixed head of the list
    // of free numbers.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t o : offsets) {
        char line[32];
        // Every entry must be exactly 20 bytes, because readers jump to an entry by its number:
        // ten digits, a space, five digits, a space, n, a space and the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(catalog) +
           " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// ---- DXF: what a cutter cuts and folds, nothing printed ----

std::string WriteKitDxf(const Kit& kit, size_t n, const KitFileOptions& options) {
    // Builds the layers in the order cut, folds, marks, and takes neither an image nor labels.
    const KitSheet& sheet = kit.Sheets.at(n);
    const auto mm = [](KitPoint p) { return MmPoint{static_cast<double>(p.x), static_cast<double>(p.y)}; };
    DxfDrawing drawing;
    drawing.PaperWidth = static_cast<double>(kit.Area.Paper.WidthMm);
    drawing.PaperHeight = static_cast<double>(kit.Area.Paper.HeightMm);
    DxfLayer cut{"CUT", 1, false, false, {}};  // red
    for (const KitPiece& p : sheet.Pieces) {
        // The flag closes the outline, so its first point is not repeated; the folds below are
        // open paths of two points.
        CutPath path{{}, true};
        for (const KitPoint& q : p.Outline) path.Points.push_back(mm(q));
        cut.Paths.push_back(std::move(path));
    }
    std::vector<CutPath> folds;
    for (const KitLine& l : sheet.Folds) folds.push_back({{mm(l.From), mm(l.To)}, false});
    drawing.Layers.push_back(std::move(cut));
    // Which layers the folds end up in, and how, is decided by FoldLayers from the options.
    for (DxfLayer& layer : FoldLayers(folds, options.CutFile)) drawing.Layers.push_back(std::move(layer));
    if (kit.Area.Marks) drawing.Layers.push_back(DxfMarksLayer(kit.Area));
    return WriteDxf(drawing, options.Dxf);
}

// ---- Files ----

std::optional<KitFormat> KitFormatOf(const std::filesystem::path& file) {
    // Includes the dot and is compared in lower case, so "kit.SVG" counts as SVG. A name without
    // an extension, or with another one, gives no format.
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".svg") return KitFormat::Svg;
    if (ext == ".png") return KitFormat::Png;
    if (ext == ".pdf") return KitFormat::Pdf;
    if (ext == ".dxf") return KitFormat::Dxf;
    return std::nullopt;
}

// A PDF holds every sheet, and a lone sheet keeps the plain name. Three sheets for kit.svg give
// kit-1.svg, kit-2.svg and kit-3.svg. The names have to keep to the pattern NamedLikeASheet
// accepts, or older sheets are no longer found.
std::vector<std::filesystem::path> KitFiles(const std::filesystem::path& file, KitFormat format, size_t sheets) {
    if (format == KitFormat::Pdf || sheets <= 1) return {file};
    std::vector<std::filesystem::path> files;
    for (size_t i = 1; i <= sheets; ++i) {
        std::filesystem::path f = file;
        f.replace_filename(file.stem().string() + "-" + std::to_string(i) + file.extension().string());
        files.push_back(f);
    }
    return files;
}

// Only SVG and PNG get a guide file of their own, such as kit-guide.png. A PDF carries the guide
// as its last page, and a DXF holds nothing printed.
std::optional<std::filesystem::path> KitGuideFile(const std::filesystem::path& file, KitFormat format) {
    if (format != KitFormat::Svg && format != KitFormat::Png) return std::nullopt;
    std::filesystem::path f = file;
    f.replace_filename(file.stem().string() + "-guide" + file.extension().string());
    return f;
}

namespace {

// A tEXt chunk right after the header, where a reader of the file's start finds it.
std::string WithPngText(std::string png, std::string_view keyword, std::string_view text) {
    // The signature's 8 bytes, then the IHDR chunk: 4 for the length, 4 for the type, 13 of data
    // and 4 for the checksum, 33 in all. `png` must be a complete PNG that starts this way.
    constexpr size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;
    // Type, keyword, a zero byte and the text, as the tEXt chunk is laid out.
    std::string chunk = "tEXt" + std::string(keyword) + '\0' + std::string(text);
    // The length counts the data without the four letters of the type, while the checksum below
    // covers both.
    const auto length = static_cast<uint32_t>(chunk.size() - 4);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    std::string bytes;
    // PNG stores its numbers with the highest byte first.
    const auto put = [&bytes](uLong v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xff);
    };
    put(length);
    bytes += chunk;
    put(crc);
    png.insert(kAfterHeader, bytes);
    return png;
}

// Names the older kit may have left: NAME.EXT and NAME-N.EXT, beside FILE.
bool NamedLikeASheet(const std::string& name, const std::string& stem, const std::string& ext) {
    if (name == stem + ext) return true;
    // With kit.svg, the names kit-2.svg and kit-10.svg match; kit-.svg, kit-a.svg and
    // kit-guide.svg do not.
    if (!name.starts_with(stem + "-") || !name.ends_with(ext)) return false;
    const std::string_view n(name.data() + stem.size() + 1, name.size() - stem.size() - 1 - ext.size());
    // KitFiles numbers from 1 and never pads, so a number starting with 0, as in kit-02.svg, is
    // not one of its names.
    return !n.empty() && n.front() != '0' &&
           std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Searches the first 4096 bytes for the marker, which is why each writer puts it early: the SVG in
// its metadata, the PNG in a chunk after the header, the PDF in its fourth object and the DXF in
// an opening comment.
bool IsKitSheet(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cut to what was read, so a short file is not searched past its end. A file that cannot be
    // opened gives an empty text and so counts as no sheet.
    head.resize(static_cast<size_t>(in.gcount()));
    return head.find(kKitSheetMarker) != std::string::npos;
}

// Builds every file's contents, commits them as one set, then tidies the folder. The result lists
// the files written, the guide if it got its own file, the older sheets removed and the similarly
// named files left in place.
KitWriteResult WriteKitFiles(const Kit& kit, const std::filesystem::path& file, KitFormat format, int32_t pngDpi,
                             const KitImage* image, const KitFileOptions& options, const KitGuidePage* guide) {
    KitWriteResult result;
    result.Files = KitFiles(file, format, kit.Sheets.size());
    FileSet set;
    // For a PDF there is one name, so the loop runs once and the writer puts all the sheets in it.
    for (size_t i = 0; i < result.Files.size(); ++i) {
        std::string contents;
        switch (format) {
            case KitFormat::Svg: contents = WriteKitSvg(kit, i, image, options); break;
            case KitFormat::Png:
                contents =
                    WithPngText(EncodePng(RenderKitSheet(kit, i, pngDpi, image), pngDpi), "Software", kKitSheetMarker);
                break;
            case KitFormat::Pdf: contents = WriteKitPdf(kit, image, guide); break;
            // A comment group first: readers skip it, the next write finds it.
            case KitFormat::Dxf:
                contents = "999\n" + std::string(kKitSheetMarker) + "\n" + WriteKitDxf(kit, i, options);
                break;
        }
        set.Add(result.Files[i], contents);
    }
    const std::optional<std::filesystem::path> guideFile = KitGuideFile(file, format);
    // A cut-only export gets no guide file. result.Guide then stays empty, which the search below
    // takes as a sign that an older guide is out of date.
    if (guide && guideFile && !options.CutFile.CutOnly) {
        result.Guide = guideFile;
        set.Add(*guideFile, format == KitFormat::Svg ? GuideSvg(*guide)
                                                     : WithPngText(EncodePng(RenderKitGuide(*guide, pngDpi), pngDpi),
                                                                   "Software", kKitSheetMarker));
    }
    // Comes before the clearing up: if this throws, the older sheets have not been touched.
    set.Commit();

    // The PDF's name does not depend on the number of sheets, so a smaller kit leaves nothing
    // behind.
    if (format == KitFormat::Pdf) return result;
    // A bare file name has an empty parent, which cannot be listed, so the current folder is named
    // explicitly. The paths reported later are built from the parent as given and keep the
    // caller's form.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const std::string stem = file.stem().string(), ext = file.extension().string();
    // Collected first and removed afterwards, so the folder does not change while it is being
    // listed.
    std::vector<std::filesystem::path> older;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty listing instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // An older kit's guide goes too when this one has none.
        const bool oldGuide = guideFile && !result.Guide && name == guideFile->filename().string();
        if (!NamedLikeASheet(name, stem, ext) && !oldGuide) continue;
        // Leaves out the files just written. After going from five sheets to three, this keeps
        // kit-4 and kit-5 as older ones; after going from one sheet to several, the plain kit.svg.
        const bool ours = std::any_of(result.Files.begin(), result.Files.end(),
                                      [&](const auto& f) { return f.filename() == entry.path().filename(); });
        if (!ours) older.push_back(file.parent_path() / name);
    }
    // In sheet order: kit-2 before kit-10.
    std::sort(older.begin(), older.end(), [](const auto& a, const auto& b) {
        // Comparing lengths first puts the numbers in order, because the names share a stem and an
        // extension and the numbers have no leading zeros.
        const std::string x = a.filename().string(), y = b.filename().string();
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    for (const auto& f : older) {
        // Only a plain file that says it is a sheet: a link or anything else is the user's.
        std::error_code e;
        // symlink_status looks at the link itself and not at its target. The tests run left to
        // right, so a file is removed only after passing the first two; one that fails a test or
        // cannot be removed is reported as left alone.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(f, e)) && IsKitSheet(f) &&
            std::filesystem::remove(f, e))
            result.Removed.push_back(f);
        else result.LeftAlone.push_back(f);
    }
    return result;
}

}  // namespace vorinth
