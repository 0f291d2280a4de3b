/*
 * Works out a page's geometry in millimetres and device pixels, turns it between portrait and
 * landscape, and derives the zones a layout must leave free. Lengths are kept in millimetres and
 * become pixels through MmToPixels, unless the page carries the printer's own pixel figures, which
 * then win. The functions that turn a page or change its margins return a copy, in which paper
 * size, margins and printer pixels have to stay in step. KeepOut feeds KeepOutInArea, which moves
 * the zones to the printable area's corner, and SheetMarkingOf widens them when images bleed.
 */
#include "sheet/page.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <sstream>
#include <utility>

#include "base/units.h"

namespace vorinth {

namespace {

struct NamedSize {
    const char* Name;
    PaperSize Size;
};
// Sizes are portrait. The order here is that of NamedPaperList and decides which name
// DescribePaper finds first.
constexpr std::array<NamedSize, 6> kPapers{{
    {"A4", {210, 297}},
    {"A3", {297, 420}},
    {"A5", {148, 210}},
    {"B5", {176, 250}},
    {"Letter", {215.9L, 279.4L}},
    {"Legal", {215.9L, 355.6L}},
}};

// Comparing the sizes first keeps std::equal from reading past b; the casts are needed because
// std::tolower is undefined for negative char values.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool Near(Extended a, Extended b) { return std::fabs(a - b) < 0.5L; }
}  // namespace

int32_t MmToPixels(Extended mm, int32_t dpi) { return Round(mm / kMmPerInch * dpi); }

int32_t ExportPage::WidthPx() const {
    // Rounds once, after taking off the margins: A4 with 5 mm margins at 600 dpi leaves 200 mm, or
    // 4724 pixels, while 4961 less two rounded margins of 118 would give 4725.
    return PrintableWidthPx ? *PrintableWidthPx : MmToPixels(Paper.WidthMm - Margins.Left - Margins.Right, Dpi);
}
int32_t ExportPage::HeightPx() const {
    return PrintableHeightPx ? *PrintableHeightPx : MmToPixels(Paper.HeightMm - Margins.Top - Margins.Bottom, Dpi);
}
int32_t ExportPage::PaperWidthPx() const { return MmToPixels(Paper.WidthMm, Dpi); }
int32_t ExportPage::PaperHeightPx() const { return MmToPixels(Paper.HeightMm, Dpi); }
int32_t ExportPage::MarginLeftPx() const { return MmToPixels(Margins.Left, Dpi); }
int32_t ExportPage::MarginTopPx() const { return MmToPixels(Margins.Top, Dpi); }

std::optional<PaperSize> NamedPaper(std::string_view name) {
    for (const NamedSize& p : kPapers)
        if (SameText(name, p.Name)) return p.Size;
    return std::nullopt;
}

std::string NamedPaperList() {
    std::string list;
    for (const NamedSize& p : kPapers) list += (list.empty() ? "" : ", ") + std::string(p.Name);
    return list;
}

std::string DescribePaper(const PaperSize& paper) {
    for (const NamedSize& p : kPapers)
        if ((Near(p.Size.WidthMm, paper.WidthMm) && Near(p.Size.HeightMm, paper.HeightMm)) ||
            (Near(p.Size.WidthMm, paper.HeightMm) && Near(p.Size.HeightMm, paper.WidthMm)))
            return p.Name;
    std::ostringstream s;
    s << static_cast<double>(paper.WidthMm) << " x " << static_cast<double>(paper.HeightMm) << " mm";
    return s.str();
}

namespace {
// The paper turned a quarter, sizes swapped; `margins` say where its edges went.
ExportPage QuarterTurned(const ExportPage& page, const PageMargins& margins) {
    ExportPage turned = page;
    turned.Paper = PaperSize{page.Paper.HeightMm, page.Paper.WidthMm};
    turned.Margins = margins;
    if (page.PrintableWidthPx && page.PrintableHeightPx) {
        // Both values are read from page, since the first assignment has already overwritten the
        // width in the copy.
        turned.PrintableWidthPx = page.PrintableHeightPx;
        turned.PrintableHeightPx = page.PrintableWidthPx;
    }
    return turned;
}
}  // namespace

ExportPage Landscaped(const ExportPage& page) {
    // The paper turns counter-clockwise: its top edge goes to the left.
    const PageMargins& m = page.Margins;
    // Margins of 1, 2, 3, 4 (left, top, right, bottom) become 2, 3, 4, 1; the opposite turn in
    // TurnedTo makes them 1, 2, 3, 4 again.
    return QuarterTurned(page, PageMargins{m.Top, m.Right, m.Bottom, m.Left});
}

ExportPage TurnedTo(const ExportPage& page, bool landscape) {
    // A square never counts as Landscape(), so without the first test a request for landscape
    // would turn it.
    if (page.Paper.WidthMm == page.Paper.HeightMm || page.Landscape() == landscape) return page;
    if (landscape) return Landscaped(page);
    // Clockwise, undoing Landscaped: the left edge goes back to the top.
    const PageMargins& m = page.Margins;
    return QuarterTurned(page, PageMargins{m.Bottom, m.Left, m.Top, m.Right});
}

std::vector<PaperRect> ExportPage::KeepOut() const {
    if (!Marks) return {};
    const auto zones = MarkKeepOut(*Marks, Paper.WidthMm, Paper.HeightMm);
    return {zones.begin(), zones.end()};
}

std::vector<PaperRect> ExportPage::KeepOutInArea() const {
    std::vector<PaperRect> zones = KeepOut();
    for (PaperRect& r : zones) {
        // A zone that begins inside the paper's margin gets a negative coordinate here.
        r.X -= Margins.Left;
        r.Y -= Margins.Top;
    }
    return zones;
}

SheetMarking SheetMarkingOf(const ExportPage& page, int32_t flapWidth) {
    SheetMarking marking{page.KeepOutInArea(), page.Marks.has_value() && flapWidth <= 0};
    if (!marking.Bleed) return marking;
    const Extended r = kMarkBleedReachMm;
    // The corner moves back by r, so the size needs 2 * r for the far edges to move out by r as
    // well.
    for (PaperRect& z : marking.KeepOut) z = {z.X - r, z.Y - r, z.Width + 2 * r, z.Height + 2 * r};
    // The area as the printer's pixels have it, and a strip along each of its edges reaching far out.
    const Extended w = page.WidthPx() * kMmPerInch / page.Dpi, h = page.HeightPx() * kMmPerInch / page.Dpi;
    constexpr Extended kFar = 1e5L;
    // Runs from -kFar to r, covering the first r millimetres inside the left edge and what lies
    // beyond it; the strip on the right starts at w - r in the same way.
    marking.KeepOut.push_back({-kFar, -kFar, kFar + r, 3 * kFar});
    marking.KeepOut.push_back({-kFar, -kFar, 3 * kFar, kFar + r});
    marking.KeepOut.push_back({w - r, -kFar, kFar + r, 3 * kFar});
    marking.KeepOut.push_back({-kFar, h - r, 3 * kFar, kFar + r});
    return marking;
}

ExportPage StandInPage() { return ExportPage{}; }

ExportPage PageOf(PaperSize paper, Extended marginMm) {
    ExportPage page;
    page.Paper = paper;
    page.Margins = PageMargins{marginMm, marginMm, marginMm, marginMm};
    return page;
}

ExportPage WithFileMargins(ExportPage page) {
    // Only the margins change: the paper, its resolution and its marks stay.
    page.Margins = PageOf(page.Paper, kFileStandInMarginMm).Margins;
    // Left in place, the printer's pixel figures would override the new margins in WidthPx and
    // HeightPx.
    page.PrintableWidthPx.reset();
    page.PrintableHeightPx.reset();
    return page;
}

ExportPage FileStandInPage() { return WithFileMargins(StandInPage()); }

}  // namespace vorinth
