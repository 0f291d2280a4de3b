#pragma once
// The default printer's page through libcups, for the command line, which has no Qt printer.
#include <optional>

#include "export/page.h"

namespace vorinth {

// The default destination's default paper (portrait), its margins and resolution (at most kMaxDpi,
// as the window's printer); nothing when there is no default printer or CUPS does not answer.
std::optional<ExportPage> CupsDefaultPage();

}  // namespace vorinth
