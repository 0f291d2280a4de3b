#pragma once
// What the kit's guide page says beyond the sheets: in which order to glue the pieces.
#include <cstdint>
#include <vector>

#include "polyhedra/kit.h"

namespace vorinth {

struct GlueStep {
    int32_t Piece = 0;  // as numbered across the sheets (KitOverlay::Letters)
    int32_t Onto = -1;  // an earlier piece it shares a seam with; -1 for the first
    int32_t Seams = 0;  // how many seams it closes with the pieces already built
};

// An order in which each piece after the first shares a seam with one already glued: the largest
// piece first, then always the one that closes the most seams with what is built (ties: the larger,
// then the earlier letter), so that the solid grows as one shell. A piece no seam reaches would come
// last with Onto -1; a kit of one solid has none.
std::vector<GlueStep> GlueOrder(const KitOverlay& overlay);

}  // namespace vorinth
