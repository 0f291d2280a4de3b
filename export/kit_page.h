#pragma once
// The one way a page of paper becomes the area a kit is laid out in.
#include "export/page.h"
#include "polyhedra/kit.h"

namespace vorinth {

inline KitArea KitAreaOf(const ExportPage& page) {
    return KitArea{page.Paper.WidthMm, page.Paper.HeightMm, page.Margins.Left,
                   page.Margins.Top,   page.Margins.Right,  page.Margins.Bottom};
}

}  // namespace vorinth
