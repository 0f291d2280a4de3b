#pragma once
// The plan as the terminal shows it: one line per solid, or per folded family.
#include <cstdint>
#include <string>
#include <vector>

#include "polyhedra/solids.h"

namespace vorinth {

// The plan as a plain-text table; facesPerSheet <= 0 leaves the sheets column empty.
// When the plan is empty it names the nearest triangle that builds a sturdy solid; `flatHidden`
// says how many flat solids the plan leaves out. With `foldFamilies` a family of many members
// takes one line with its range and count. Where facesPerSheet <= 0, `kitSheets` (parallel to the
// plan; 0 where there is none) fill the sheets column: a kit turns a face the sheet's rows cannot.
std::string FormatPlanTable(int32_t a, int32_t b, int32_t c, const std::vector<Polyhedron>& plan, int32_t facesPerSheet,
                            int32_t flatHidden = 0, bool foldFamilies = false,
                            const std::vector<int32_t>& kitSheets = {});

}  // namespace vorinth
