#pragma once
// The kit's guide page: the solid from two sides with its pieces tinted and lettered, the order to
// glue them in, and what the marks on the sheets mean. Laid out once as plain shapes in millimetres
// on the kit's paper, then drawn by each writer (PDF, SVG, raster) the same way.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/canvas.h"
#include "base/types.h"
#include "polyhedra/kit.h"
#include "polyhedra/solids.h"

namespace vorinth {

struct GuideShape {
    enum class Kind { Fill, Stroke, Text };
    Kind What = Kind::Fill;
    TColor Colour = clBlack;
    // Fill: closed contours, nonzero. Stroke: open polylines, or closed ones when Closed.
    std::vector<std::vector<KitPoint>> Contours;
    Extended Width = 0;  // Stroke, mm
    bool Dashed = false, Closed = false;
    // Text: UTF-8 from Origin, the left end of its baseline, at an em of Size mm.
    std::string Text;
    KitPoint Origin;
    Extended Size = 0;
};

struct KitGuidePage {
    Extended PaperWidth = 210, PaperHeight = 297;
    std::vector<GuideShape> Shapes;  // in painting order
};

// The texts the page always has, for whoever checks it.
inline constexpr const char* kGuideCutText = "切り取り線";
inline constexpr const char* kGuideFoldText = "山折り線";
inline constexpr const char* kGuideFlapText = "のりしろ";
inline constexpr const char* kGuideOrderText = "貼る順番";

// Throws FontError when the Japanese font cannot be read.
KitGuidePage BuildKitGuidePage(const Kit& kit, const Polyhedron& solid);

// The text's width in mm at an em of `size` mm.
Extended GuideTextWidth(const std::string& text, Extended size);

// The page as one SVG document, marked with kKitSheetMarker.
std::string GuideSvg(const KitGuidePage& page);

// The page's content stream for a PDF whose content is already in millimetres, y down from the
// paper's top left; the font objects go through `add` (which returns the new object's number), and
// `resources` receives the page's /Resources dictionary.
std::string GuidePdfContent(const KitGuidePage& page, const std::function<size_t(std::string)>& add,
                            std::string& resources);

// Paper point (x, y) mm lands on pixel ((x - origin.x) k, (y - origin.y) k); draws over what is there.
void RenderGuide(const KitGuidePage& page, Extended pxPerMm, KitPoint origin, PixelBuffer& raster);

}  // namespace vorinth
