#pragma once
// One call from settings to a written file, shared by the window and the command line.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/canvas.h"
#include "base/units.h"
#include "export/cut_paths.h"
#include "export/dxf_writer.h"
#include "sheet/layout.h"
#include "sheet/page.h"

namespace vorinth {

enum class ExportFormat { Svg, Png, Dxf };

// By the file's extension, in any case; nothing for another extension.
std::optional<ExportFormat> ExportFormatOf(const std::filesystem::path& file);

constexpr int32_t kDefaultPngDpi = 300;
constexpr int32_t kMinPngDpi = 72;
constexpr int32_t kMaxPngDpi = kMaxDpi;  // the finest page a printer is driven at

struct ExportJob {
    std::filesystem::path File;
    ExportFormat Format = ExportFormat::Svg;
    ExportPage Page;  // for the SVG its resolution picks the faces, as the printer's does
    SheetSettings Settings;
    const TBitmap* FaceImage = nullptr;  // kSheetFaceImageWidth wide, or none
    // Draws the same face image at another width; with it, the SVG carries the image at print
    // resolution (FaceImageWidthFor), otherwise FaceImage as it is.
    std::function<void(int32_t width, TBitmap& image)> FaceImageAt;
    std::optional<int32_t> PngDpi;   // the PNG's resolution; the page's own when not given
    CutMode Cut = CutMode::PerFace;  // for the cut files
    DxfVersion Dxf = DxfVersion::R2000;
    CutFileOptions CutFile;
};

struct ExportResult {
    int32_t Faces = 0;
    int32_t WidthPx = 0, HeightPx = 0;  // of a PNG
};

// No face fits on the page. Nothing is written: an empty sheet must not replace a good file.
class EmptySheetError : public std::runtime_error {
public:
    // With marks the faces also keep out of the marks' corners: the message says so, as the marks are
    // what a user can turn off.
    explicit EmptySheetError(bool marks = false)
        : std::runtime_error(marks ? "no face fits on the paper beside the registration marks"
                                   : "no face fits on the paper") {}
};

// The faces are those of the page's own layout (the printer's), in every format and at any PNG
// resolution. Throws EmptySheetError when there are none and FileWriteError when the file cannot be
// written (nothing is left behind then), std::invalid_argument for a page with no printable area or a
// resolution out of range.
ExportResult ExportSheet(const ExportJob& job);

// ".svg", ".png", ".dxf"
std::string FileExtension(ExportFormat format);

// "vorinth-48-48-48.svg"
std::string SuggestedFileName(const SheetSettings& settings, ExportFormat format);

// "25 faces, A4 portrait"
std::string DescribeExport(const ExportResult& result, const ExportPage& page);

}  // namespace vorinth
