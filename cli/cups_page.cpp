/*
 * Turns CUPS queue defaults into an export page, or nothing when width or height is not positive.
 */
#include "cli/cups_page.h"

#include "cups/queue_defaults.h"

namespace vorinth {

std::optional<ExportPage> CupsDefaultPage() {
    const std::optional<QueueDefaults> d = CupsQueueDefaults("");
    if (!d || d->WidthMm <= 0 || d->HeightMm <= 0) return std::nullopt;
    return PageOfQueue(*d);
}

}  // namespace vorinth
