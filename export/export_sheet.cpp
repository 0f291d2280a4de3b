/*
 * Carries out one export job: finds the faces the page holds, renders them as SVG, DXF or PNG, and
 * hands the finished contents to a single atomic write. The two vector formats share one sheet
 * geometry and return early, while PNG is drawn in bands into a stream. Each path checks for an
 * empty sheet before it renders.
 */
#include "export/export_sheet.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "base/atomic_file.h"
#include "export/dxf_writer.h"
#include "export/png_writer.h"
#include "export/render_page.h"
#include "export/sheet_geometry.h"
#include "export/svg_writer.h"
#include "sheet/triangle.h"

namespace vorinth {

std::optional<ExportFormat> ExportFormatOf(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // tolower needs a value that fits an unsigned char, so the lambda takes one: a negative char
    // from a non-ASCII extension would be undefined behaviour.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".svg") return ExportFormat::Svg;
    if (ext == ".png") return ExportFormat::Png;
    if (ext == ".dxf") return ExportFormat::Dxf;
    return std::nullopt;
}

ExportResult ExportSheet(const ExportJob& job) {
    const TTriangle triangle = ComputeTriangle(job.Settings.SideA, job.Settings.SideB, job.Settings.SideC);
    ExportResult result;
    if (job.Format != ExportFormat::Png) {
        const SheetGeometry sheet = BuildSheetGeometry(job.Page, job.Settings, triangle);
        if (sheet.Faces.empty()) throw EmptySheetError(job.Page.Marks.has_value());
        if (job.Format == ExportFormat::Dxf) {
            WriteFileAtomically(job.File, WriteDxf(sheet, job.Cut, job.Dxf, job.CutFile));
        } else {
            TBitmap sharp;
            const TBitmap* image = job.FaceImage;
            // The callback runs just when FaceImage is set too, even though its drawing then
            // replaces FaceImage. The first face's box sets the one width used, and sharp is
            // declared outside this block because WriteSvg still reads it through the pointer.
            if (image && job.FaceImageAt) {
                const MmRect& box = sheet.Faces.front().ImageBox;
                job.FaceImageAt(FaceImageWidthFor(box.Width, box.Height), sharp);
                image = &sharp;
            }
            WriteFileAtomically(job.File, WriteSvg(sheet, image, {}, job.Cut, job.CutFile));
        }
        result.Faces = static_cast<int32_t>(sheet.Faces.size());
        return result;
    }
    const int32_t dpi = job.PngDpi.value_or(job.Page.Dpi);
    // The range applies just to a resolution that differs from the page's: PngDpi 60 on a 300 dpi
    // page throws, while a 60 dpi page without PngDpi passes this check.
    if (dpi != job.Page.Dpi && (dpi < kMinPngDpi || dpi > kMaxPngDpi))
        throw std::invalid_argument("The PNG resolution must be " + std::to_string(kMinPngDpi) + " to " +
                                    std::to_string(kMaxPngDpi) + " dpi");
    if (PageFaces(job.Page, job.Settings, triangle).empty()) throw EmptySheetError(job.Page.Marks.has_value());
    const PaperPixels size = PaperPixelsAt(job.Page, dpi);
    // Level 1: the page is mostly white, and harder packing buys little for much more time.
    PngStream png(size.Width, size.Height, dpi, 1);
    result.Faces = RenderPaperBands(job.Page, dpi, job.Settings, triangle, job.FaceImage,
                                    [&](const PixelBuffer& band, int32_t, int32_t rows) { png.AddRows(band, rows); });
    result.WidthPx = size.Width;
    result.HeightPx = size.Height;
    WriteFileAtomically(job.File, png.Finish());
    return result;
}

std::string FileExtension(ExportFormat format) {
    switch (format) {
        case ExportFormat::Png: return ".png";
        case ExportFormat::Dxf: return ".dxf";
        // SVG shares the final return, which the function needs in any case after the switch.
        case ExportFormat::Svg: break;
    }
    return ".svg";
}

std::string SuggestedFileName(const SheetSettings& s, ExportFormat format) {
    return "vorinth-" + std::to_string(s.SideA) + "-" + std::to_string(s.SideB) + "-" + std::to_string(s.SideC) +
           FileExtension(format);
}

std::string DescribeExport(const ExportResult& result, const ExportPage& page) {
    return std::to_string(result.Faces) + (result.Faces == 1 ? " face, " : " faces, ") + DescribePaper(page.Paper) +
           (page.Landscape() ? " landscape" : " portrait");
}

}  // namespace vorinth
