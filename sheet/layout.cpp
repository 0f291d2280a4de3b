/*
 * Covers a page with rows of face pairs, one upright and one half-turned, and counts the faces
 * drawn. DrawSheet derives the lattice from the settings, walks it in millimetres and hands each
 * position to PlaceFace, which applies the keep-out boxes, leaves the page edges to DrawFace and
 * reports to the observer. CountSheetFaces runs the same walk on an empty surface, so both follow
 * one set of rules.
 */
#include "sheet/layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sheet/face.h"
#include "sheet/flap.h"

namespace vorinth {

SheetQuantities ComputeSheetQuantities(const SheetSettings& settings) {
    const Extended a = settings.SideA, b = settings.SideB, c = settings.SideC, w = settings.FlapWidth;
    SheetQuantities q{};
    // By the law of cosines, alpha lies between sides a and c, beta between a and b. The sides
    // must form a triangle, or the quotient leaves -1..1 and acos yields NaN.
    q.alpha = std::acos(Div(c * c + a * a - b * b, 2 * a * c));
    q.beta = std::acos(Div(a * a + b * b - c * c, 2 * a * b));
    // Moving two sides outward by w shifts their meeting point by w / tan(half the angle) along
    // side a. Sides of 48 with w = 5 give e0 = e1 = 8.66 and s = 65.32.
    q.e0 = Div(w, std::tan(q.alpha / 2));
    q.e1 = Div(w, std::tan(q.beta / 2));
    q.s = q.e0 + a + q.e1;
    // The grown cell is similar to the face, so side c scales by s / a. In the same example dx is
    // 32.66 and dy is 56.57.
    const Extended grow = Div(c * q.s, a);
    q.dx = std::cos(q.alpha) * grow;
    q.dy = std::sin(q.alpha) * grow;
    q.h = c * std::sin(q.alpha);
    return q;
}

namespace {

// Everything one face call needs apart from its position.
struct FaceJob {
    TCanvas& canvas;
    const DeviceScale& scale;
    TRect clip;
    const TTriangle& triangle;
    int32_t flapWidth;
    float flapAngle;
    const SheetObserver& observer;
    const SheetSettings& settings;
    const std::vector<PaperRect>& keepOut;
};

bool KeptOut(const FaceJob& job, const SheetFace& face) {
    if (job.keepOut.empty()) return false;
    // The outline is built from face.Vertices, so PlaceFace must have stored the turned face there
    // first.
    const std::vector<PaperPoint> outline = FaceOutline(face, job.settings);
    return std::any_of(job.keepOut.begin(), job.keepOut.end(),
                       [&](const PaperRect& r) { return PolygonTouchesRect(outline, r); });
}

bool PlaceFace(const FaceJob& job, SheetFace face, TSglPoint center, float rotation, const TBitmap* image) {
    constexpr std::array<bool, 3> allFlaps{true, true, true};
    // This turn serves only the observer and the keep-out test. DrawFace turns the vertices itself
    // and therefore gets the unturned triangle.
    if (job.observer || !job.keepOut.empty()) face.Vertices = TurnFace(job.triangle, center, rotation);
    face.Drawn = !KeptOut(job, face) && DrawFace(job.canvas, job.scale, job.clip, center, rotation, face.Origin,
                                                 job.triangle, allFlaps, job.flapWidth, job.flapAngle, image);
    if (job.observer) job.observer(face);
    return face.Drawn;
}

}  // namespace

int32_t DrawSheet(TCanvas& canvas, const DeviceScale& scale, int32_t widthPx, int32_t heightPx,
                  const SheetSettings& settings, const TTriangle& triangle, const TBitmap* image,
                  const TBitmap* turnedImage, const SheetObserver& observer, const std::vector<PaperRect>& keepOut) {
    const TRect clip = Rect(0, 0, widthPx, heightPx);
    canvas.FillRect(clip);
    if (!scale.Usable()) return 0;

    const SheetQuantities q = ComputeSheetQuantities(settings);
    const Extended a = settings.SideA, w = settings.FlapWidth;
    const FaceJob job{
        canvas,   scale,    clip,   triangle, settings.FlapWidth, Sgl(settings.FlapAngleDeg / 180.0L * Pi),
        observer, settings, keepOut};
    const TSglPoint upCenter{0.0f, 0.0f};
    const TSglPoint turnCenter{Sgl(a / 2), Sgl(q.h / 2)};
    const float halfTurn = Sgl(Pi);

    int32_t drawn = 0;
    Extended x = -q.s - q.e0, y = 0;
    for (int32_t row = 0; scale.MmToDevY(Sgl(y + 1)) <= heightPx; ++row) {
        // Taken before the column loop moves x. With sides of 48 and flaps of 5, rows start at
        // -73.98, -41.32, -8.66 and then -41.32 again, because 24.00 is stepped back by 65.32.
        Extended nextStart = x + q.dx;
        // An obtuse angle at P1 makes dx exceed s, and one step back would let the rows drift right.
        while (nextStart > 0) nextStart -= q.s;
        // Subtracting s keeps the loop going when the upright face is already past the right edge
        // but the turned one, further left, may still fit.
        for (int32_t col = 0; scale.MmToDevX(Sgl(x + 5 - q.s)) <= widthPx; ++col) {
            SheetFace face{row, col, false, false, x, y, TSglPoint{Sgl(x + 5 + q.e0), Sgl(y + 1 + w)}, {}};
            drawn += PlaceFace(job, face, upCenter, 0.0f, image);
            face.Turned = true;
            // The turned face fills the gap beside the upright one, ending a flap width above the
            // cell's lower line. In the example it starts 10 mm below y + 1, the upright one 5 mm.
            face.Origin = TSglPoint{Sgl(x + 5 + q.dx - q.s + q.e1), Sgl(y + 1 + q.dy - w - q.h)};
            drawn += PlaceFace(job, face, turnCenter, halfTurn, turnedImage);
            x += q.s;
        }
        x = nextStart;
        y += q.dy;
    }
    return drawn;
}

int32_t CountSheetFaces(const DeviceScale& scale, int32_t widthPx, int32_t heightPx, const SheetSettings& settings,
                        const TTriangle& triangle, const std::vector<PaperRect>& keepOut) {
    // The fit test looks at the page rectangle only, so an empty surface takes the strokes for nothing.
    PixelBuffer none;
    TCanvas canvas(&none);
    return DrawSheet(canvas, scale, widthPx, heightPx, settings, triangle, nullptr, nullptr, {}, keepOut);
}

std::vector<PaperPoint> FaceOutline(const SheetFace& face, const SheetSettings& settings) {
    // Dividing by a long double keeps the fraction, where 60 / 180 in integers would be 0.
    // DrawSheet rounds the angle the same way.
    const float angle = Sgl(settings.FlapAngleDeg / 180.0L * Pi);
    const auto at = [&](TSglPoint p) {
        return PaperPoint{static_cast<double>(static_cast<Extended>(face.Origin.x) + p.x),
                          static_cast<double>(static_cast<Extended>(face.Origin.y) + p.y)};
    };
    std::vector<PaperPoint> outline;
    const TTriangle& v = face.Vertices;
    for (int i = 0; i < 3; ++i) {
        outline.push_back(at(v[i]));
        // Without flaps the outline is the 3 vertices; with them it has 9 points in order around
        // the face.
        if (settings.FlapWidth <= 0) continue;
        TSglPoint a, b;
        ComputeFlap(v[i], v[(i + 1) % 3], v[(i + 2) % 3], settings.FlapWidth, angle, a, b);
        outline.push_back(at(a));
        outline.push_back(at(b));
    }
    return outline;
}

}  // namespace vorinth
