#include "cli/cups_page.h"

#include <algorithm>

#include "base/units.h"
#include "cups/queue_defaults.h"

namespace vorinth {

std::optional<ExportPage> CupsDefaultPage() {
    const std::optional<QueueDefaults> d = CupsQueueDefaults("");
    if (!d || d->WidthMm <= 0 || d->HeightMm <= 0) return std::nullopt;
    ExportPage p;
    p.Paper = PaperSize{d->WidthMm, d->HeightMm};
    p.Margins = PageMargins{d->LeftMm, d->TopMm, d->RightMm, d->BottomMm};
    // As the window's printer: the driver's resolution up to the most the raster allows, that when it says none.
    p.Dpi = d->Dpi > 0 ? std::min(d->Dpi, kMaxDpi) : kMaxDpi;
    return p;
}

}  // namespace vorinth
