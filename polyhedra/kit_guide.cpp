/*
 * Turns the per-face piece and seam numbers of an overlay into a gluing sequence. A symmetric
 * table of how many seams each pair of pieces shares is filled first, then a greedy pass takes one
 * piece at a time, weighing every unbuilt piece against those already built.
 */
#include "polyhedra/kit_guide.h"

#include <map>

namespace vorinth {

std::vector<GlueStep> GlueOrder(const KitOverlay& overlay) {
    const size_t pieces = overlay.Letters.size();
    std::vector<int32_t> faces(pieces, 0);
    // PieceOf values index the tables directly, so each must be below Letters.size().
    for (const int32_t p : overlay.PieceOf) ++faces[static_cast<size_t>(p)];
    // shared[a][b]: seams joining pieces a and b.
    std::vector<std::vector<int32_t>> shared(pieces, std::vector<int32_t>(pieces, 0));
    std::map<int32_t, int32_t> firstSide;  // seam -> the piece of the side met first
    for (size_t f = 0; f < overlay.Seams.size(); ++f)
        for (const int32_t seam : overlay.Seams[f]) {
            if (seam == 0) continue;
            const int32_t piece = overlay.PieceOf[f];
            const auto [it, first] = firstSide.emplace(seam, piece);
            // A seam with both sides in one piece joins no pair and stays out of the table.
            if (first || it->second == piece) continue;
            ++shared[static_cast<size_t>(piece)][static_cast<size_t>(it->second)];
            ++shared[static_cast<size_t>(it->second)][static_cast<size_t>(piece)];
        }
    std::vector<GlueStep> order;
    std::vector<bool> built(pieces, false);
    while (order.size() < pieces) {
        size_t best = pieces;
        int32_t bestSeams = -1, onto = -1;
        for (size_t p = 0; p < pieces; ++p) {
            if (built[p]) continue;
            int32_t seams = 0, mostWith = -1, most = 0;
            for (size_t q = 0; q < pieces; ++q)
                if (built[q] && shared[p][q] > 0) {
                    seams += shared[p][q];
                    if (shared[p][q] > most) most = shared[p][q], mostWith = static_cast<int32_t>(q);
                }
            // Testing best == pieces first keeps faces[best] in range. While nothing is built
            // every count is 0, so face count decides; a full tie keeps the lower index.
            const bool better = best == pieces || seams > bestSeams || (seams == bestSeams && faces[p] > faces[best]);
            if (better) best = p, bestSeams = seams, onto = mostWith;
        }
        built[best] = true;
        order.push_back({static_cast<int32_t>(best), onto, bestSeams});
    }
    return order;
}

}  // namespace vorinth
