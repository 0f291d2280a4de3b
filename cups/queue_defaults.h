#pragma once
// What a CUPS queue prints on when nobody chooses, read from CUPS itself: the driver's PPD with the
// user's lpoptions applied, else the queue's IPP attributes. Plain C++ over libcups, for the window's
// printer and the command line alike.
#include <optional>
#include <string>

#include "sheet/page.h"

namespace vorinth {

struct QueueDefaults {
    std::string PaperKey;  // the driver's name for the paper, e.g. "Letter"
    double WidthPt = 0;    // the paper, portrait, in points as the driver has it
    double HeightPt = 0;
    // The same in millimetres, a named paper at its standard size (A4 is 210 by 297, not the
    // 595 by 842 points a PPD rounds it to), and the margins the printer cannot reach.
    double WidthMm = 0, HeightMm = 0;
    double LeftMm = 0, TopMm = 0, RightMm = 0, BottomMm = 0;
    bool Landscape = false;
    int Dpi = 0;  // 0: the driver does not say
};

// The page a queue prints on by default, as the program lays out a sheet: the paper and margins turned
// as the queue's default orientation has them, and the driver's resolution capped as the raster allows
// (that most when the driver says none). The window's printer and the command line both start here.
ExportPage PageOfQueue(const QueueDefaults& d);

// The defaults of the named queue ("queue" or "queue/instance", as lpoptions names them), or of the
// default destination for an empty name; nothing when there is no such queue or CUPS does not answer.
std::optional<QueueDefaults> CupsQueueDefaults(const std::string& name);

}  // namespace vorinth
