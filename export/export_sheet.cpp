#include "export/export_sheet.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "export/atomic_file.h"
#include "export/png_writer.h"
#include "export/render_page.h"
#include "export/sheet_geometry.h"
#include "export/svg_writer.h"
#include "sheet/triangle.h"

namespace vorinth {

std::optional<ExportFormat> ExportFormatOf(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".svg") return ExportFormat::Svg;
    if (ext == ".png") return ExportFormat::Png;
    return std::nullopt;
}

ExportResult ExportSheet(const ExportJob& job) {
    const TTriangle triangle = ComputeTriangle(job.Settings.SideA, job.Settings.SideB, job.Settings.SideC);
    ExportResult result;
    if (job.Format == ExportFormat::Svg) {
        const SheetGeometry sheet = BuildSheetGeometry(job.Page, job.Settings, triangle);
        WriteFileAtomically(job.File, WriteSvg(sheet, job.FaceImage));
        result.Faces = static_cast<int32_t>(sheet.Faces.size());
        return result;
    }
    ExportPage page = job.Page;
    if (job.PngDpi && *job.PngDpi != page.Dpi) {
        if (*job.PngDpi < kMinPngDpi || *job.PngDpi > kMaxPngDpi)
            throw std::invalid_argument("The PNG resolution must be 72 to 600 dpi");
        // The printer's pixel counts belong to its own resolution.
        page.Dpi = *job.PngDpi;
        page.PrintableWidthPx.reset();
        page.PrintableHeightPx.reset();
    }
    const PixelBuffer paper = RenderPaper(page, job.Settings, triangle, job.FaceImage, &result.Faces);
    result.WidthPx = paper.Width();
    result.HeightPx = paper.Height();
    // Level 1: the page is mostly white, and harder packing buys little for much more time.
    WriteFileAtomically(job.File, EncodePng(paper, page.Dpi, 1));
    return result;
}

std::string SuggestedFileName(const SheetSettings& s, ExportFormat format) {
    return "vorinth-" + std::to_string(s.SideA) + "-" + std::to_string(s.SideB) + "-" + std::to_string(s.SideC) +
           (format == ExportFormat::Svg ? ".svg" : ".png");
}

std::string DescribeExport(const ExportResult& result, const ExportPage& page) {
    return std::to_string(result.Faces) + (result.Faces == 1 ? " face, " : " faces, ") + DescribePaper(page.Paper) +
           (page.Landscape() ? " landscape" : " portrait");
}

}  // namespace vorinth
