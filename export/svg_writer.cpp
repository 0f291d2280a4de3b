/*
 * Turns a sheet's geometry into the text of one SVG, built by appending to a single string. The
 * viewBox makes one user unit one millimetre, so coordinates go in unscaled. Images and clip paths
 * are defined first and the print layer refers to them by id, so the loops that define clips and
 * those that use them must walk the faces in the same order with the same numbering from 1. SVG
 * paints in document order: print lies lowest, then cut, fold, marks and score.
 */
#include "export/svg_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/text.h"
#include "export/face_bleed.h"
#include "export/png_writer.h"
#include "sheet/turned_image.h"

namespace vorinth {

namespace {

// A millionth of a millimetre keeps the DXF's double coordinates to that figure.
std::string Num(Extended v) { return FileNumber(static_cast<double>(v)); }

std::string Point(MmPoint p) { return Num(p.x) + "," + Num(p.y); }

// Repeated points left out: a zero-length piece makes some cutters stop or punch a hole.
std::string PathData(const std::vector<MmPoint>& points, bool closed) {
    std::string d;
    // When closed, a last point equal to the first goes too, because Z draws that side itself:
    // (0,0), (10,0), (10,0), (0,10), (0,0) leaves three points and two L commands.
    const std::vector<MmPoint> distinct = WithoutRepeats(points, closed);
    for (size_t i = 0; i < distinct.size(); ++i) d += (i ? " L " : "M ") + Point(distinct[i]);
    return closed ? d + " Z" : d;
}

std::string PathData(const CutPath& path) { return PathData(path.Points, path.Closed); }

std::string ClosedPath(const std::vector<MmPoint>& points) { return PathData(points, true); }

// A unit-square image; each face's <use> stretches it over its box, as the printed page does.
std::string ImageDef(const char* id, const PixelBuffer& image) {
    // The image fills a square of side 1 with its aspect ratio ignored, so the scale in a use's
    // matrix is directly the width and height in millimetres. The PNG is embedded once under this
    // id, however many faces show it.
    return std::string("    <image id=\"") + id +
           "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" preserveAspectRatio=\"none\" "
           "style=\"image-rendering:optimizeSpeed\" xlink:href=\"data:image/png;base64," +
           Base64(EncodePng(image, 0)) + "\"/>\n";
}

// A face's image grown for its bleed: the grown picture, and how far it reaches past the face's
// image box on each side, as a share of the box.
struct SvgBleed {
    PixelBuffer Image;
    Extended PadX = 0, PadY = 0;
};

// Converts the face's corners from paper millimetres to pixels of the image, has the picture grown
// there, and returns the pad as a share of the ungrown image. The box must have a width and height
// above zero, as both are divisors.
SvgBleed BleedOf(const TBitmap& image, const ExportFace& face) {
    const MmRect& b = face.ImageBox;
    // The denser axis sets the pad: 300 x 200 pixels over a box of 50 x 40 mm give 6 and 5 pixels
    // per mm, so 6 is used and the bleed reaches a little farther on the other axis.
    const Extended perMm = std::max(image.Width() / b.Width, image.Height() / b.Height);
    const int32_t pad = BleedPad(perMm);
    std::array<TSglPoint, 3> corners;
    // Position within the box becomes position within the image: with the box at X 20 and 50 wide,
    // a corner at 45 is halfway, pixel 150 of 300.
    for (size_t i = 0; i < 3; ++i)
        corners[i] = TSglPoint{static_cast<float>((face.Corners[i].x - b.X) / b.Width * image.Width()),
                               static_cast<float>((face.Corners[i].y - b.Y) / b.Height * image.Height())};
    // A pad of 12 pixels on an image 300 wide gives 0.04. ImageUse multiplies the share by the box
    // again, so both must refer to the size before growing.
    return {BleedFaceImage(image, corners, pad).Pixels, static_cast<Extended>(pad) / image.Width(),
            static_cast<Extended>(pad) / image.Height()};
}

// Places a unit-square image over a box widened by the pads on both sides, so the ungrown part
// still falls exactly on the box. With X 20, Width 50 and padX 0.04 the image starts at 18 and is
// 54 wide.
std::string ImageUse(const char* id, const MmRect& b, Extended padX = 0, Extended padY = 0) {
    const Extended x = b.X - padX * b.Width, y = b.Y - padY * b.Height;
    return std::string("<use xlink:href=\"#") + id + "\" transform=\"matrix(" + Num(b.Width * (1 + 2 * padX)) +
           " 0 0 " + Num(b.Height * (1 + 2 * padY)) + " " + Num(x) + " " + Num(y) + ")\"/>";
}

}  // namespace

std::string SvgMarksLayer(const ExportPage& page) {
    const std::vector<CutPath> marks = MarkPaths(page);
    // An empty string lets WriteSvg append the result without asking whether the page has marks.
    if (marks.empty()) return {};
    // Filled, not stroked: the sensor reads the printed area, and the outline is where it is on paper.
    std::string svg = "  <g id=\"marks\" inkscape:groupmode=\"layer\" inkscape:label=\"Marks\">\n";
    for (const CutPath& m : marks) svg += "    <path d=\"" + PathData(m) + "\" fill=\"#000000\" stroke=\"none\"/>\n";
    return svg + "  </g>\n";
}

// Only the cut and marks layers are written in every mode: CutOnly drops the definitions, print
// and fold, and Score adds its layer independently of CutOnly.
std::string WriteSvg(const SheetGeometry& sheet, const TBitmap* faceImage, const SvgStyle& style, CutMode cut,
                     const CutFileOptions& options) {
    const ExportPage& page = sheet.Page;
    const SheetSettings& st = sheet.Settings;
    std::string svg;
    svg.reserve(4096 + sheet.Faces.size() * 1024);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    svg +=
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n"
        "     xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" version=\"1.1\"\n";
    // Size and viewBox carry the same numbers, which is what keeps the drawing at true size;
    // changing one alone would scale every path.
    svg += "     width=\"" + Num(page.Paper.WidthMm) + "mm\" height=\"" + Num(page.Paper.HeightMm) +
           "mm\" viewBox=\"0 0 " + Num(page.Paper.WidthMm) + " " + Num(page.Paper.HeightMm) + "\">\n";
    svg += "  <title>Vorinth " + std::to_string(st.SideA) + "-" + std::to_string(st.SideB) + "-" +
           std::to_string(st.SideC) + " mm, flaps " + std::to_string(st.FlapWidth) + " mm at " +
           std::to_string(st.FlapAngleDeg) + " deg</title>\n";

    // An image without pixels counts as none, which also keeps BleedOf from dividing by a zero
    // width or height.
    const bool images = !options.CutOnly && faceImage && faceImage->Width() > 0 && faceImage->Height() > 0;
    const bool bleed = images && SheetMarkingOf(page, st.FlapWidth).Bleed;
    // Per turn of the face (upright, turned): the bled image and how far it reaches.
    std::array<std::optional<SvgBleed>, 2> bled;
    if (images) {
        TBitmap turned;
        // Made once for the whole sheet; all turned faces share this copy.
        MakeTurnedImage(*faceImage, turned);
        svg += "  <defs>\n";
        svg += ImageDef("face-image", faceImage->Pixels());
        svg += ImageDef("turned-face-image", turned.Pixels());
        for (size_t i = 0; i < sheet.Faces.size(); ++i) {
            const ExportFace& f = sheet.Faces[i];
            svg += "    <clipPath id=\"face-clip-" + std::to_string(i + 1) +
                   "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"" + ClosedPath({f.Corners.begin(), f.Corners.end()}) +
                   "\"/></clipPath>\n";
            if (!bleed) continue;
            // The first face of each turn makes the grown image and later ones reuse it. This
            // rests on all faces being the same triangle, so that within one turn the corners sit
            // alike in their boxes.
            std::optional<SvgBleed>& b = bled[f.Turned ? 1 : 0];
            if (!b) {
                b = BleedOf(f.Turned ? turned : *faceImage, f);
                svg += ImageDef(f.Turned ? "turned-face-bleed" : "face-bleed", b->Image);
            }
            // The outline comes back as KitPoint and is converted, because ClosedPath takes
            // MmPoint.
            std::vector<MmPoint> grown;
            for (const KitPoint& p :
                 BleedOutline({KitPoint{f.Corners[0].x, f.Corners[0].y}, KitPoint{f.Corners[1].x, f.Corners[1].y},
                               KitPoint{f.Corners[2].x, f.Corners[2].y}}))
                grown.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
            svg += "    <clipPath id=\"face-bleed-clip-" + std::to_string(i + 1) +
                   "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"" + ClosedPath(grown) + "\"/></clipPath>\n";
        }
        svg += "  </defs>\n";
    }

    if (!options.CutOnly) {
        svg += "  <g id=\"print\" inkscape:groupmode=\"layer\" inkscape:label=\"Print\">\n";
        // The bleeds first, so that every face shows its own image over a neighbour's bleed. The clip sits
        // on a group: on the <use> itself it would be scaled by the use's transform.
        if (bleed)
            for (size_t i = 0; i < sheet.Faces.size(); ++i) {
                const ExportFace& f = sheet.Faces[i];
                // The entry is filled by now: the loop over the definitions made one for the turn
                // of each face whenever bleed is set.
                const SvgBleed& b = *bled[f.Turned ? 1 : 0];
                svg += "    <g clip-path=\"url(#face-bleed-clip-" + std::to_string(i + 1) + ")\">" +
                       ImageUse(f.Turned ? "turned-face-bleed" : "face-bleed", f.ImageBox, b.PadX, b.PadY) + "</g>\n";
            }
        if (images)
            for (size_t i = 0; i < sheet.Faces.size(); ++i) {
                const ExportFace& f = sheet.Faces[i];
                svg += "    <g clip-path=\"url(#face-clip-" + std::to_string(i + 1) + ")\">" +
                       ImageUse(f.Turned ? "turned-face-image" : "face-image", f.ImageBox) + "</g>\n";
            }
        svg += "    <g fill=\"none\" stroke=\"#000000\" stroke-width=\"" + Num(style.PrintStrokeMm) +
               "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
        for (size_t i = 0; i < sheet.Faces.size(); ++i) {
            const ExportFace& f = sheet.Faces[i];
            // One path holds the triangle and, as open pieces, the three flaps. A flap runs from
            // corner e over its two outer corners to the next corner and leaves out the shared
            // edge, which the triangle has already drawn.
            std::string d = ClosedPath({f.Corners.begin(), f.Corners.end()});
            if (st.FlapWidth > 0)
                for (int e = 0; e < 3; ++e)
                    d += " " + PathData({f.Corners[e], f.Flaps[e][0], f.Flaps[e][1], f.Corners[(e + 1) % 3]}, false);
            svg += "      <path id=\"face-" + std::to_string(i + 1) + "\" d=\"" + d + "\"/>\n";
        }
        svg += "    </g>\n  </g>\n";
    }

    // Cut and fold paths carry their own style: some cutters' importers ignore what a group passes on.
    const std::string cutStyle =
        "fill=\"none\" stroke=\"" + std::string(style.CutColor) + "\" stroke-width=\"" + Num(style.CutStrokeMm) + "\"";
    svg += "  <g id=\"cut\" inkscape:groupmode=\"layer\" inkscape:label=\"Cut\">\n";
    // These paths come from the cut contours and the mode, not from the print outlines above, so a
    // flap whose sides cross is printed crossed but cut only up to the meeting point.
    const std::vector<CutPath> cuts = CutPathsOf(sheet, cut);
    for (size_t i = 0; i < cuts.size(); ++i)
        svg +=
            "    <path id=\"cut-" + std::to_string(i + 1) + "\" d=\"" + PathData(cuts[i]) + "\" " + cutStyle + "/>\n";
    svg += "  </g>\n";

    if (!options.CutOnly) {
        // Flaps fold away from the printed side: mountain folds as seen from the front.
        const std::string foldStyle = "fill=\"none\" stroke=\"" + std::string(style.FoldColor) + "\" stroke-width=\"" +
                                      Num(style.FoldStrokeMm) + "\" stroke-dasharray=\"" + style.FoldDash + "\"";
        svg += "  <g id=\"fold\" inkscape:groupmode=\"layer\" inkscape:label=\"Fold\">\n";
        // Folds is empty on a sheet without flaps, and the layer is then written as an empty
        // group.
        for (size_t i = 0; i < sheet.Faces.size(); ++i)
            for (const FoldLine& l : sheet.Faces[i].Folds)
                svg +=
                    "    <path class=\"mountain\" d=\"" + PathData({l.From, l.To}, false) + "\" " + foldStyle + "/>\n";
        svg += "  </g>\n";
    }
    svg += SvgMarksLayer(sheet.Page);
    // The score lines follow the same folds as the fold layer, but solid, in their own colour and
    // at the cut's stroke width.
    if (options.Score) {
        const std::string scoreStyle = "fill=\"none\" stroke=\"" + std::string(style.ScoreColor) +
                                       "\" stroke-width=\"" + Num(style.CutStrokeMm) + "\"";
        svg += "  <g id=\"score\" inkscape:groupmode=\"layer\" inkscape:label=\"Score\">\n";
        for (const ExportFace& f : sheet.Faces)
            for (const FoldLine& l : f.Folds)
                svg += "    <path d=\"" + PathData({l.From, l.To}, false) + "\" " + scoreStyle + "/>\n";
        svg += "  </g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace vorinth
