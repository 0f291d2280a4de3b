#pragma once
// The one page of paper everything is laid out on, printed or written to a file, sheet or kit: its
// size, where the printer's printable area lies on it, and the resolution that decides which faces
// fit, exactly as for a printed page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/numeric.h"
#include "sheet/marks.h"
#include "sheet/scale.h"

namespace vorinth {

struct PaperSize {
    Extended WidthMm = 210, HeightMm = 297;
    friend bool operator==(const PaperSize&, const PaperSize&) = default;
};

struct PageMargins {
    Extended Left = 0, Top = 0, Right = 0, Bottom = 0;  // millimetres
    friend bool operator==(const PageMargins&, const PageMargins&) = default;
};

struct ExportPage {
    PaperSize Paper;      // the whole sheet of paper, in its orientation
    PageMargins Margins;  // the printable area's distance from each paper edge
    int32_t Dpi = 600;    // the raster that picks the faces (the printer's resolution)
    // The printable area in device pixels; the printer's own figure when known, so that the faces
    // are those of its page even where its rounding differs from ours.
    std::optional<int32_t> PrintableWidthPx, PrintableHeightPx;
    // Registration marks for print-then-cut: printed and written at the same place on the paper, and
    // every layout keeps its faces out of their corners.
    std::optional<MarkOptions> Marks;

    DeviceScale Scale() const { return DeviceScale{static_cast<float>(Dpi), static_cast<float>(Dpi)}; }
    int32_t WidthPx() const;
    int32_t HeightPx() const;
    int32_t PaperWidthPx() const;
    int32_t PaperHeightPx() const;
    int32_t MarginLeftPx() const;
    int32_t MarginTopPx() const;
    bool Landscape() const { return Paper.WidthMm > Paper.HeightMm; }
    // The printable area in millimetres.
    Extended PrintableWidthMm() const { return Paper.WidthMm - Margins.Left - Margins.Right; }
    Extended PrintableHeightMm() const { return Paper.HeightMm - Margins.Top - Margins.Bottom; }
    friend bool operator==(const ExportPage&, const ExportPage&) = default;
    // The corners the marks keep for themselves, on the paper; none without marks.
    std::vector<PaperRect> KeepOut() const;
    // The same from the printable area's top left corner, as the layouts place faces.
    std::vector<PaperRect> KeepOutInArea() const;
};

// What a page's marks ask of a sheet whose flaps are `flapWidth` wide. Without flaps a face's cut edges
// are its own, so its image bleeds kMarkBleedReachMm past them: the faces then keep that much further
// from the marks' corners, and as far from the printable area's edges, past which nothing is printed.
struct SheetMarking {
    std::vector<PaperRect> KeepOut;  // from the printable area's top left corner, as the layout places faces
    bool Bleed = false;
};
SheetMarking SheetMarkingOf(const ExportPage& page, int32_t flapWidth);

// A page of this paper with this margin on every side.
ExportPage PageOf(PaperSize paper, Extended marginMm = 0);

// Millimetres at dpi, rounded to whole pixels the way the program rounds (half to even).
int32_t MmToPixels(Extended mm, int32_t dpi);

// A4, A3, A5, B5 (ISO), Letter and Legal, portrait; the name's case does not matter.
std::optional<PaperSize> NamedPaper(std::string_view name);
// "A4, A3, A5, B5, Letter, Legal": for messages.
std::string NamedPaperList();
// The name of a named paper of this size in either orientation, else "W x H mm".
std::string DescribePaper(const PaperSize& paper);

// The paper turned a quarter: sizes swap and the margins go round with the paper's edges.
ExportPage Landscaped(const ExportPage& page);
// The page with its long side across (landscape) or down; turned back the way Landscaped turns it,
// so that a page turned there and back has its margins where they were. A square stays as it is.
ExportPage TurnedTo(const ExportPage& page, bool landscape);

// A4 portrait at 600 dpi without margins: the page used when there is no printer.
ExportPage StandInPage();

// The stand-in page of the command line: a file made without a printer keeps this margin on every side,
// so that any printer prints it whole at 100 %.
constexpr Extended kFileStandInMarginMm = 5;
ExportPage FileStandInPage();
// The page as a file made for no particular printer takes it: kFileStandInMarginMm on every side.
ExportPage WithFileMargins(ExportPage page);

}  // namespace vorinth
