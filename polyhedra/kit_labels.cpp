/*
 * Measures labels and gives them their final text and place. The box of a label, worked out from
 * its text, height, angle and halo, is what all placing is tested with. Seam texts are rewritten
 * first because that changes their boxes; piece letters are then fitted round the seam numbers and
 * folds, and last the sheet's own label round all of that plus faces, flaps and cut lines. Each
 * test rejects by bounds before it tries separating axes.
 */
#include "polyhedra/kit_labels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace vorinth {

namespace {

KitPoint operator+(KitPoint a, KitPoint b) { return {a.x + b.x, a.y + b.y}; }
KitPoint operator-(KitPoint a, KitPoint b) { return {a.x - b.x, a.y - b.y}; }
KitPoint operator*(Extended k, KitPoint a) { return {k * a.x, k * a.y}; }
Extended Cross(KitPoint a, KitPoint b) { return a.x * b.y - a.y * b.x; }

// The halo round the glyphs and the stroke of the drawn ones, beyond the glyphs' own box.
Extended PadOf(Extended height) { return 0.4L + 0.06L * height; }
// The mark: its middle this far below the baseline, and its stroke, in digit heights. Small enough
// that, with its narrow halo, it stays off the edge a number stands beside.
constexpr Extended kMarkDrop = 0.18L, kMarkStroke = 0.07L;

// Accepts either turning direction, since a mirrored face runs the other way round; a point on an
// edge counts as inside.
bool InTriangle(const std::array<KitPoint, 3>& t, KitPoint p) {
    const Extended d0 = Cross(t[1] - t[0], p - t[0]), d1 = Cross(t[2] - t[1], p - t[1]),
                   d2 = Cross(t[0] - t[2], p - t[2]);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

struct Box {
    std::array<KitPoint, 4> P;
    Extended X0, Y0, X1, Y1;  // its bounds, to skip most pairs cheaply
};

Box BoxOf(const std::array<KitPoint, 4>& p) {
    Box b{p, p[0].x, p[0].y, p[0].x, p[0].y};
    for (const KitPoint& q : p) {
        b.X0 = std::min(b.X0, q.x), b.X1 = std::max(b.X1, q.x);
        b.Y0 = std::min(b.Y0, q.y), b.Y1 = std::max(b.Y1, q.y);
    }
    return b;
}

// Something printed that a placed label must keep off: a convex outline or a segment.
struct Obstacle {
    std::vector<KitPoint> P;
    Extended X0, Y0, X1, Y1;
};

// Needs at least one point, because the bounds start from P[0].
Obstacle ObstacleOf(std::vector<KitPoint> p) {
    Obstacle o{std::move(p), 0, 0, 0, 0};
    o.X0 = o.X1 = o.P[0].x;
    o.Y0 = o.Y1 = o.P[0].y;
    for (const KitPoint& q : o.P) {
        o.X0 = std::min(o.X0, q.x), o.X1 = std::max(o.X1, q.x);
        o.Y0 = std::min(o.Y0, q.y), o.Y1 = std::max(o.Y1, q.y);
    }
    return o;
}

bool Hits(const Box& b, const Obstacle& o) {
    // Strict comparisons: boxes that merely touch go on to the exact test, which counts touching
    // as a hit.
    if (b.X1 < o.X0 || o.X1 < b.X0 || b.Y1 < o.Y0 || o.Y1 < b.Y0) return false;
    return ConvexOverlap(b.P.data(), 4, o.P.data(), o.P.size());
}

bool Clear(const Box& b, const std::vector<Obstacle>& obstacles) {
    return std::none_of(obstacles.begin(), obstacles.end(), [&](const Obstacle& o) { return Hits(b, o); });
}

Obstacle ObstacleOfBox(const KitLabel& l) {
    const auto p = KitLabelBox(l);
    return ObstacleOf({p.begin(), p.end()});
}

// Each corner is weighted by the length of the side opposite it. For (0,0), (4,0), (0,3) the
// weights are 5, 3, 4 and the sum 12, giving (3*4/12, 4*3/12) = (1,1).
KitPoint Incentre(const std::array<KitPoint, 3>& c) {
    auto len = [](KitPoint a, KitPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const Extended la = len(c[1], c[2]), lb = len(c[2], c[0]), lc = len(c[0], c[1]);
    return (1 / (la + lb + lc)) * (la * c[0] + lb * c[1] + lc * c[2]);
}

// Places for a letter in a face: its incentre first, then points spread over it, nearest the incentre first.
std::vector<KitPoint> PlacesIn(const std::array<KitPoint, 3>& c) {
    const KitPoint centre = Incentre(c);
    std::vector<KitPoint> places;
    constexpr int kSteps = 10;
    // Weights in tenths, each at least 0.1, so no point falls on an edge: 36 points inside the
    // triangle.
    for (int i = 1; i < kSteps; ++i)
        for (int j = 1; i + j < kSteps; ++j) {
            const Extended a = Extended(i) / kSteps, b = Extended(j) / kSteps;
            places.push_back(a * c[0] + b * c[1] + (1 - a - b) * c[2]);
        }
    // Stable, so points equally far from the incentre keep their grid order and the same face
    // gives the same list each time.
    std::stable_sort(places.begin(), places.end(), [&](KitPoint p, KitPoint q) {
        return std::hypot(p.x - centre.x, p.y - centre.y) < std::hypot(q.x - centre.x, q.y - centre.y);
    });
    places.insert(places.begin(), centre);
    return places;
}

}  // namespace

// Reads the digits from last to first, swapping 6 and 9: "168" becomes "891", another number, so
// it is ambiguous. Any character outside 0, 1, 6, 8, 9 settles it as unambiguous, which includes a
// text that already carries a separator and letter.
bool TurnAmbiguous(std::string_view number) {
    if (number.empty()) return false;
    std::string turned;
    for (auto it = number.rbegin(); it != number.rend(); ++it) switch (*it) {
            case '0': turned += '0'; break;
            case '1': turned += '1'; break;
            case '8': turned += '8'; break;
            case '6': turned += '9'; break;
            case '9': turned += '6'; break;
            default: return false;
        }
    return turned != number && turned.front() != '0';
}

// A text without the separator is all number and gives an empty OtherPiece.
SeamText SplitSeamText(std::string_view text) {
    const size_t at = text.find(kOtherPieceSeparator);
    if (at == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, at)), std::string(text.substr(at + kOtherPieceSeparator.size()))};
}

Extended KitCharAdvance(char32_t c) {
    if (c >= '0' && c <= '9') return 0.9L;
    if (c == ' ' || c == 0xB7) return 0.45L;
    if (c == '/') return 0.5L;
    if (c == 'M' || c == 'W') return 1.4L;
    if (c >= 'A' && c <= 'Z') return 1.1L;
    return 1.0L;
}

// "12·C" at height 3 is (0.9 + 0.9 + 0.45 + 1.1) * 3 = 10.05 mm.
Extended KitTextWidth(std::string_view text, Extended height) {
    Extended w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i).starts_with(kOtherPieceSeparator)) {
            w += KitCharAdvance(0xB7);
            // The separator is two bytes long in UTF-8; this skips all but one of them and the
            // loop's own step takes the last.
            i += kOtherPieceSeparator.size() - 1;
        } else {
            w += KitCharAdvance(static_cast<unsigned char>(text[i]));
        }
    }
    return w * height;
}

std::array<KitPoint, 4> KitLabelBox(const KitLabel& l) {
    // `up` points to the top of the text: at angle 0 it is (0, -1), as y grows downwards on the
    // page.
    const KitPoint d{std::cos(l.Angle), std::sin(l.Angle)}, up{std::sin(l.Angle), -std::cos(l.Angle)};
    const Extended h = l.Height, pad = PadOf(h), half = KitTextWidth(l.Text, h) / 2 + pad;
    // The box is not symmetric about the centre when marked. At height 3 the pad is 0.58 mm, but
    // the mark with its halo reaches 0.215 * 3 + 0.1 = 0.745 mm below the baseline, so the bottom
    // lies 2.245 mm from the centre and the top 2.08 mm.
    const Extended top = h / 2 + pad,
                   bottom = h / 2 + std::max(pad, l.Marked ? (kMarkDrop + kMarkStroke / 2) * h + kMarkHaloMm / 2 : 0);
    const KitPoint c = l.Centre;
    return {c - half * d + top * up, c + half * d + top * up, c + half * d - bottom * up, c - half * d - bottom * up};
}

// For "6·C" at height 3 the whole text is 7.35 mm wide and the number 2.7 mm, so the bar's middle
// is 2.325 mm before the centre along the baseline and 1.5 + 0.54 = 2.04 mm below it. The bar is
// 2.16 mm long, four fifths of the number.
KitMarkLine KitMarkOf(const KitLabel& l) {
    const KitPoint d{std::cos(l.Angle), std::sin(l.Angle)}, up{std::sin(l.Angle), -std::cos(l.Angle)};
    const Extended h = l.Height;
    // Under the number, where the text starts: the other piece's letter needs no mark.
    const Extended whole = KitTextWidth(l.Text, h), number = KitTextWidth(SplitSeamText(l.Text).Number, h);
    const KitPoint middle = l.Centre + (-whole / 2 + number / 2) * d - (h / 2 + kMarkDrop * h) * up;
    const Extended half = number / 2 * 0.8L;
    return {middle - half * d, middle + half * d, kMarkStroke * h};
}

// At least one outline must have area: two segments apart on the same line share their only normal
// and would count as meeting.
bool ConvexOverlap(const KitPoint* a, size_t na, const KitPoint* b, size_t nb) {
    // Separating axes: the normals of both outlines' edges (a segment gives its own).
    const auto separated = [](const KitPoint* p, size_t np, const KitPoint* q, size_t nq) {
        for (size_t i = 0; i < np; ++i) {
            const KitPoint e = p[(i + 1) % np] - p[i];
            const KitPoint n{-e.y, e.x};
            // A repeated point gives a zero normal, which projects everything to 0 and can
            // separate nothing.
            if (n.x == 0 && n.y == 0) continue;
            Extended pmin = std::numeric_limits<Extended>::max(), pmax = -pmin, qmin = pmin, qmax = -pmin;
            for (size_t k = 0; k < np; ++k) {
                const Extended v = n.x * p[k].x + n.y * p[k].y;
                pmin = std::min(pmin, v), pmax = std::max(pmax, v);
            }
            for (size_t k = 0; k < nq; ++k) {
                const Extended v = n.x * q[k].x + n.y * q[k].y;
                qmin = std::min(qmin, v), qmax = std::max(qmax, v);
            }
            // A gap must be strictly positive to separate, so outlines that touch at a point or
            // along an edge overlap.
            if (pmax < qmin || qmax < pmin) return true;
        }
        return false;
    };
    // Both outlines' normals have to be tried; the separating direction may belong to either one.
    return !separated(a, na, b, nb) && !separated(b, nb, a, na);
}

// Expects seam labels to hold bare numbers, so it is to run once per kit: the text is the key that
// pairs the two sides, and a text like "6·C" would neither pair up nor keep its mark.
void FinishKitLabels(Kit& kit) {
    // Both sides of every seam: sheet, label, and the letter of the piece the label's face is in.
    struct Side {
        size_t Sheet, Label;
        std::string Letter;
    };
    // Gathered over the whole kit before any text changes, because the two sides of a seam can be
    // on different sheets.
    std::map<std::string, std::vector<Side>> seams;
    for (size_t s = 0; s < kit.Sheets.size(); ++s) {
        KitSheet& sheet = kit.Sheets[s];
        for (size_t i = 0; i < sheet.Labels.size(); ++i) {
            const KitLabel& l = sheet.Labels[i];
            if (l.Kind != KitLabelKind::Seam || l.Face < 0) continue;
            const KitFace& f = sheet.Faces.at(static_cast<size_t>(l.Face));
            seams[l.Text].push_back({s, i, sheet.Pieces.at(static_cast<size_t>(f.Piece)).Letter});
        }
    }
    for (const auto& [number, sides] : seams) {
        for (size_t k = 0; k < sides.size(); ++k) {
            KitLabel& l = kit.Sheets[sides[k].Sheet].Labels[sides[k].Label];
            l.Marked = TurnAmbiguous(number);

            // With exactly two sides, 1 - k is the other one: seam 12 between pieces A and C reads
            // "12·C" in A and "12·A" in C. A seam within one piece keeps its bare number.
            if (sides.size() == 2 && sides[0].Letter != sides[1].Letter)
                l.Text = number + std::string(kOtherPieceSeparator) + sides[1 - k].Letter;
        }
    }

    const ExportPage& area = kit.Area;
    for (KitSheet& sheet : kit.Sheets) {
        std::vector<Obstacle> keepOff;
        // Boxes are taken only now, after the added letters and marks have made some of them
        // larger.
        for (const KitLabel& l : sheet.Labels)
            if (l.Kind == KitLabelKind::Seam) keepOff.push_back(ObstacleOfBox(l));
        for (const KitLine& f : sheet.Folds) keepOff.push_back(ObstacleOf({f.From, f.To}));

        for (KitLabel& l : sheet.Labels) {
            if (l.Kind != KitLabelKind::Piece) continue;
            const auto piece = std::find_if(sheet.Pieces.begin(), sheet.Pieces.end(),
                                            [&](const KitPiece& p) { return p.Letter == l.Text; });
            if (piece == sheet.Pieces.end()) continue;
            // The letter's full height where a face has room, else smaller down to a number's.
            bool placed = false;
            // Height is the outermost choice: a full-height place far from the incentre of the
            // last face is preferred to a smaller letter in the middle of the first.
            for (const Extended height : {kPieceLetterHeight, 4.0L, kSeamNumberHeight}) {
                for (const int32_t f : piece->Faces) {
                    const auto& corners = sheet.Faces[static_cast<size_t>(f)].Corners;
                    for (const KitPoint& at : PlacesIn(corners)) {
                        KitLabel trial = l;
                        trial.Centre = at;
                        trial.Height = height;
                        const auto box = KitLabelBox(trial);
                        // A triangle is convex, so four corners inside it put the whole box
                        // inside.
                        if (!std::all_of(box.begin(), box.end(), [&](KitPoint p) { return InTriangle(corners, p); }))
                            continue;
                        if (!Clear(BoxOf(box), keepOff)) continue;
                        l.Centre = at;
                        l.Height = height;
                        l.Face = f;
                        placed = true;
                        break;
                    }
                    if (placed) break;
                }
                if (placed) break;
            }
            // Added even when no place was found and the letter stays where it was, so that later
            // labels keep off it either way.
            keepOff.push_back(ObstacleOfBox(l));
        }

        // The sheet's number off every face and flap, inside the printable area: a corner where one is free.
        for (KitLabel& l : sheet.Labels) {
            if (l.Kind != KitLabelKind::Sheet) continue;
            std::vector<Obstacle> taken = keepOff;
            for (const KitFace& f : sheet.Faces) taken.push_back(ObstacleOf({f.Corners.begin(), f.Corners.end()}));
            for (const KitFlap& f : sheet.Flaps) taken.push_back(ObstacleOf(f.Outline));
            for (const KitPiece& p : sheet.Pieces) {
                // The cut line too, where a flap's outline is not convex with its face.
                for (size_t i = 0; i < p.Outline.size(); ++i)
                    taken.push_back(ObstacleOf({p.Outline[i], p.Outline[(i + 1) % p.Outline.size()]}));
            }
            // Measured at the origin, the box's bounds are directly its reach on each side,
            // whatever the label's angle.
            KitLabel probe = l;
            probe.Centre = {0, 0};
            const Box at0 = BoxOf(KitLabelBox(probe));
            // How far the box reaches from the label's centre on each side.
            const Extended left = -at0.X0, right = at0.X1, top = -at0.Y0, bottom = at0.Y1;
            // The range of centres that keeps the box inside the margins. With a left margin of
            // 10, a printable width of 190 and a reach of 5 on both sides, x runs from 15 to 195.
            const Extended x0 = area.Margins.Left + left, x1 = area.Margins.Left + area.PrintableWidthMm() - right;
            const Extended y0 = area.Margins.Top + top, y1 = area.Margins.Top + area.PrintableHeightMm() - bottom;
            // The label is larger than the printable area, so it stays where it is.
            if (x1 < x0 || y1 < y0) continue;
            // Corners in order: bottom right, bottom left, top right, top left. A 1 mm grid
            // follows, from the bottom right leftwards and then up; if no place is clear the label
            // is not moved.
            std::vector<KitPoint> places = {{x1, y1}, {x0, y1}, {x1, y0}, {x0, y0}};
            constexpr Extended kStep = 1.0L;
            for (Extended y = y1; y >= y0; y -= kStep)
                for (Extended x = x1; x >= x0; x -= kStep) places.push_back({x, y});
            for (const KitPoint& p : places) {
                KitLabel trial = l;
                trial.Centre = p;
                if (Clear(BoxOf(KitLabelBox(trial)), taken)) {
                    l.Centre = p;
                    break;
                }
            }
        }
    }
}

}  // namespace vorinth
