#pragma once
// A kit's sheets as files: SVG (one per sheet, with Print, Cut and Fold layers), PNG (one per
// sheet), PDF (one vector page per sheet) and DXF (one per sheet, layers CUT and FOLD), all at true
// scale, without a toolkit.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/canvas.h"
#include "base/types.h"
#include "export/dxf_writer.h"
#include "export/face_bleed.h"
#include "export/kit_guide_page.h"
#include "polyhedra/kit.h"

namespace vorinth {

// The face image and where the triangle's P0, P1, P2 lie in it (pixels, y down); every face of
// the kit carries it stretched by its own corners, so mirrored faces get it mirrored.
struct KitImage {
    const TBitmap* Image = nullptr;
    std::array<TSglPoint, 3> Corners{};
};

// The kit's face image grown for its bleed (see face_bleed.h).
inline BledFaceImage BleedFaceImage(const KitImage& image, int32_t pad = 4) {
    return BleedFaceImage(*image.Image, image.Corners, pad);
}

struct KitFileOptions;
std::string WriteKitSvg(const Kit& kit, size_t sheet, const KitImage* image = nullptr);
std::string WriteKitSvg(const Kit& kit, size_t sheet, const KitImage* image, const KitFileOptions& options);
PixelBuffer RenderKitSheet(const Kit& kit, size_t sheet, int32_t dpi, const KitImage* image = nullptr);
// The printable area alone, as a printer's page: the raster's pixel (0, 0) is the area's top left
// corner; what lies beyond the raster is left out.
void RenderKitArea(const Kit& kit, size_t sheet, int32_t dpi, PixelBuffer& raster, const KitImage* image = nullptr);
// One page per sheet, then the guide page when there is one.
std::string WriteKitPdf(const Kit& kit, const KitImage* image = nullptr, const KitGuidePage* guide = nullptr);
// The guide page as a printer's page, as RenderKitArea draws a sheet; and as a whole page.
void RenderKitGuideArea(const Kit& kit, const KitGuidePage& guide, int32_t dpi, PixelBuffer& raster);
PixelBuffer RenderKitGuide(const KitGuidePage& guide, int32_t dpi);
// Layer CUT with one closed polyline per piece, layer FOLD with every fold, flap hinges included.
std::string WriteKitDxf(const Kit& kit, size_t sheet, const KitFileOptions& options);

enum class KitFormat { Svg, Png, Pdf, Dxf };

// What the cut files take beyond the kit itself.
struct KitFileOptions {
    DxfVersion Dxf = DxfVersion::R2000;
    CutFileOptions CutFile;
};

// By the file's extension, in any case.
std::optional<KitFormat> KitFormatOf(const std::filesystem::path& file);

// The files a kit of `sheets` sheets goes to: FILE itself for a PDF or a single sheet, else
// FILE with the sheet number before the extension (kit-1.svg, kit-2.svg, ...).
std::vector<std::filesystem::path> KitFiles(const std::filesystem::path& file, KitFormat format, size_t sheets);
// Where the guide page goes beside the sheets: NAME-guide.svg or NAME-guide.png. A PDF carries it as its
// last page; a DXF, being for a cutter, has none.
std::optional<std::filesystem::path> KitGuideFile(const std::filesystem::path& file, KitFormat format);

// What writing a kit did. Files of an older kit under the same name (sheets numbered beyond the new
// kit's, or the single sheet a kit of one wrote) that carry kKitSheetMarker are removed; files of those
// names without it are not this program's and are left alone.
struct KitWriteResult {
    std::vector<std::filesystem::path> Files;      // the kit as written, sheet by sheet
    std::optional<std::filesystem::path> Guide;    // the guide page's own file, when it has one
    std::vector<std::filesystem::path> Removed;    // sheets of an older kit
    std::vector<std::filesystem::path> LeftAlone;  // named like a sheet, but not written by this program
};

// Written into every sheet, so that a later kit of the same name knows its own leftovers.
inline constexpr std::string_view kKitSheetMarker = "Vorinth kit sheet";

// Whether the file starts as a sheet this program wrote does.
bool IsKitSheet(const std::filesystem::path& file);

// Writes the kit as one set, its guide page included: every file to a temporary first, then all
// replaced together; when one fails, every old file stays as it was, no temporary stays and
// FileWriteError is thrown. Sheets and a guide of an older kit are cleared only after the new one is in
// place. A cut-only SVG gets no guide.
KitWriteResult WriteKitFiles(const Kit& kit, const std::filesystem::path& file, KitFormat format, int32_t pngDpi,
                             const KitImage* image = nullptr, const KitFileOptions& options = {},
                             const KitGuidePage* guide = nullptr);

}  // namespace vorinth
