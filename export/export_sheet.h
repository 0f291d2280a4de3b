#pragma once
// One call from settings to a written file, shared by the window and the command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/canvas.h"
#include "export/page.h"
#include "sheet/layout.h"

namespace vorinth {

enum class ExportFormat { Svg, Png };

// By the file's extension, in any case; nothing for another extension.
std::optional<ExportFormat> ExportFormatOf(const std::filesystem::path& file);

constexpr int32_t kDefaultPngDpi = 300;
constexpr int32_t kMinPngDpi = 72;
constexpr int32_t kMaxPngDpi = 600;

struct ExportJob {
    std::filesystem::path File;
    ExportFormat Format = ExportFormat::Svg;
    ExportPage Page;  // for the SVG its resolution picks the faces, as the printer's does
    SheetSettings Settings;
    const TBitmap* FaceImage = nullptr;  // kSheetFaceImageWidth wide, or none
    std::optional<int32_t> PngDpi;       // the PNG's resolution; the page's own when not given
};

struct ExportResult {
    int32_t Faces = 0;
    int32_t WidthPx = 0, HeightPx = 0;  // of a PNG
};

// Throws ExportWriteError when the file cannot be written (nothing is left behind then) and
// std::invalid_argument for a page with no printable area or a resolution out of range.
ExportResult ExportSheet(const ExportJob& job);

// "vorinth-48-48-48.svg"
std::string SuggestedFileName(const SheetSettings& settings, ExportFormat format);

// "25 faces, A4 portrait"
std::string DescribeExport(const ExportResult& result, const ExportPage& page);

}  // namespace vorinth
