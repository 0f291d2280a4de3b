#pragma once
// The default printer's page through libcups, for the command line, which has no Qt printer.
#include <optional>

#include "sheet/page.h"

namespace vorinth {

// The default destination's default page, as the window's printer starts on it (PageOfQueue);
// nothing when there is no default printer or CUPS does not answer.
std::optional<ExportPage> CupsDefaultPage();

}  // namespace vorinth
