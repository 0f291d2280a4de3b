/*
 * Draws one face onto a canvas, all or nothing. DrawFace turns the triangle once and works from
 * that turned copy throughout: first the fit test, then the image, then the outline and the flaps.
 * Positions stay in millimetres until DeviceScale converts them, and the fit test derives flap
 * corners by the same calls as the drawing, so what was tested is what gets drawn. The image
 * passes through two scratch bitmaps that combine it with what the canvas already shows.
 */
#include "sheet/face.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "sheet/flap.h"

namespace vorinth {

TTriangle TurnFace(const TTriangle& vertices, TSglPoint center, float rotation) {
    const Extended c = std::cos(static_cast<Extended>(rotation));
    const Extended s = std::sin(static_cast<Extended>(rotation));
    TTriangle turned = vertices;
    for (TSglPoint& v : turned) {
        // Both offsets are taken before v is overwritten, since each new coordinate needs both old
        // ones. With y down, a quarter turn sends the offset (1, 0) to (0, -1), which is up on the
        // page.
        const Extended dx = static_cast<Extended>(v.x) - center.x;
        const Extended dy = static_cast<Extended>(v.y) - center.y;
        v = TSglPoint{Sgl(center.x + dx * c + dy * s), Sgl(center.y - dx * s + dy * c)};
    }
    return turned;
}

TDevPoint FaceToDevice(const DeviceScale& scale, TSglPoint origin, TSglPoint p) {
    return TDevPoint{scale.MmToDevX(Sgl(static_cast<Extended>(origin.x) + p.x)),
                     scale.MmToDevY(Sgl(static_cast<Extended>(origin.y) + p.y))};
}

bool InsideClip(const TRect& clip, TDevPoint p) {
    return clip.Left <= p.X && p.X < clip.Right && clip.Top <= p.Y && p.Y <= clip.Bottom;
}

FaceImageBox FaceImageBoxOf(const DeviceScale& scale, TSglPoint origin, const TTriangle& v) {
    std::array<TDevPoint, 3> dev;
    for (int i = 0; i < 3; ++i) dev[i] = TDevPoint{scale.MmToDevX(v[i].x), scale.MmToDevY(v[i].y)};
    const auto [minX, maxX] = std::minmax({dev[0].X, dev[1].X, dev[2].X});
    const auto [minY, maxY] = std::minmax({dev[0].Y, dev[1].Y, dev[2].Y});
    FaceImageBox box;
    for (int i = 0; i < 3; ++i) box.Local[i] = TDevPoint{dev[i].X - minX, dev[i].Y - minY};
    box.X0 = scale.MmToDevX(origin.x) + minX;
    box.Y0 = scale.MmToDevY(origin.y) + minY;
    // Both extreme pixels belong to the box: columns 10 to 14 give a width of 5, not 4.
    box.W = maxX - minX + 1;
    box.H = maxY - minY + 1;
    return box;
}

namespace {

struct FlapCorners {
    TSglPoint AtStart, AtEnd;
};

FlapCorners FlapOf(const TTriangle& v, int i, int32_t flapWidth, float flapAngle) {
    FlapCorners f;
    // Edge i runs from vertex i to the next one, and the remaining vertex tells ComputeFlap which
    // side is inward. For i = 2 that is the edge from 2 to 0, with vertex 1 opposite.
    ComputeFlap(v[i], v[(i + 1) % 3], v[(i + 2) % 3], flapWidth, flapAngle, f.AtStart, f.AtEnd);
    return f;
}

bool FaceFits(const DeviceScale& scale, const TRect& clip, TSglPoint origin, const TTriangle& v,
              const std::array<bool, 3>& flaps, int32_t flapWidth, float flapAngle) {
    bool fits = true;
    // `fits` stands on the right of the &&, so the remaining corners are still converted and
    // tested after one has failed.
    for (int i = 0; i < 3; ++i) fits = InsideClip(clip, FaceToDevice(scale, origin, v[i])) && fits;
    for (int i = 0; i < 3; ++i) {
        if (!flaps[i]) continue;
        const FlapCorners f = FlapOf(v, i, flapWidth, flapAngle);
        fits = InsideClip(clip, FaceToDevice(scale, origin, f.AtStart)) && fits;
        fits = InsideClip(clip, FaceToDevice(scale, origin, f.AtEnd)) && fits;
    }
    return fits;
}

// White inside the outline, black on it and outside: the outside is flooded from the four corners.
void BuildMask(TBitmap& mask, const FaceImageBox& box) {
    TCanvas& m = mask.Canvas();
    m.Brush.Color = clWhite;
    m.FillRect(Rect(0, 0, box.W, box.H));
    m.Pen.Color = clBlack;
    // Starting at corner 2 lets the strokes to 0, 1 and 2 close the outline. A gap would let the
    // floods below leak into the interior.
    m.MoveTo(box.Local[2].X, box.Local[2].Y);
    for (int i : {0, 1, 2}) m.LineTo(box.Local[i].X, box.Local[i].Y);
    m.Brush.Color = clBlack;
    const TDevPoint corners[] = {{0, 0}, {box.W - 1, 0}, {0, box.H - 1}, {box.W - 1, box.H - 1}};
    // The box fits the triangle tightly, so a region outside the outline reaches a box corner. A
    // corner that is already black lies on the outline or was covered by an earlier flood.
    for (const TDevPoint& c : corners)
        if (m.Pixel(c.X, c.Y) == clWhite) m.FloodFill(c.X, c.Y, clWhite, TFillStyle::fsSurface);
}

// Only pixels inside the outline change, by AND with the image, so neighbouring lines in the box survive
// and a canvas that cannot be read back gets the same result.
void LayImage(TCanvas& canvas, const FaceImageBox& box, const TBitmap& image) {
    TBitmap mask, backdrop;
    mask.SetPixelFormat(image.PixelFormat());
    backdrop.SetPixelFormat(image.PixelFormat());
    mask.SetWidth(box.W);
    mask.SetHeight(box.H);
    backdrop.SetWidth(mask.Width());
    backdrop.SetHeight(mask.Height());
    BuildMask(mask, box);

    const TRect whole = Rect(0, 0, box.W, box.H);
    const TRect onCanvas = Rect(box.X0, box.Y0, box.X0 + box.W, box.Y0 + box.H);
    // The inverse has to be taken while the mask is still pure black and white, before the image
    // is copied into it. It is black inside the outline, so the AND that follows keeps the
    // canvas's pixels only on and outside the outline.
    backdrop.Canvas().CopyMode = NOTSRCCOPY;
    backdrop.Canvas().CopyRect(whole, mask.Canvas(), whole);
    backdrop.Canvas().CopyMode = SRCAND;
    backdrop.Canvas().CopyRect(whole, canvas, onCanvas);
    mask.Canvas().CopyMode = SRCAND;
    mask.Canvas().CopyRect(whole, image.Canvas(), Rect(0, 0, image.Width(), image.Height()));
    // Each pixel is now black in at least one of the two bitmaps, so the OR joins them without
    // mixing: image inside, canvas elsewhere.
    mask.Canvas().CopyMode = SRCPAINT;
    mask.Canvas().CopyRect(whole, backdrop.Canvas(), whole);
    // Outside the outline the canvas meets its own colours and stays as it was. Inside, a white
    // canvas pixel takes the image's colour and a black one stays black.
    canvas.CopyMode = SRCAND;
    canvas.CopyRect(onCanvas, mask.Canvas(), whole);
}

void DrawOutline(TCanvas& canvas, const std::array<TDevPoint, 3>& dev) {
    canvas.MoveTo(dev[2].X, dev[2].Y);
    for (int i : {0, 1, 2}) canvas.LineTo(dev[i].X, dev[i].Y);
}

void DrawFlaps(TCanvas& canvas, const DeviceScale& scale, TSglPoint origin, const TTriangle& v,
               const std::array<bool, 3>& flaps, int32_t flapWidth, float flapAngle) {
    for (int i = 0; i < 3; ++i) {
        if (!flaps[i]) continue;
        const FlapCorners f = FlapOf(v, i, flapWidth, flapAngle);
        const TDevPoint start = FaceToDevice(scale, origin, v[i]);
        const TDevPoint cornerA = FaceToDevice(scale, origin, f.AtStart);
        const TDevPoint cornerB = FaceToDevice(scale, origin, f.AtEnd);
        const TDevPoint end = FaceToDevice(scale, origin, v[(i + 1) % 3]);
        // Three strokes are enough, because the flap's fourth side is the face edge that
        // DrawOutline has drawn.
        canvas.MoveTo(start.X, start.Y);
        canvas.LineTo(cornerA.X, cornerA.Y);
        canvas.LineTo(cornerB.X, cornerB.Y);
        canvas.LineTo(end.X, end.Y);
    }
}

}  // namespace

bool DrawFace(TCanvas& canvas, const DeviceScale& scale, TRect clipRect, TSglPoint center, float rotation,
              TSglPoint origin, TTriangle vertices, std::array<bool, 3> flaps, int32_t flapWidth, float flapAngle,
              const TBitmap* image) {
    // The turn comes before origin is added, so center is in the face's own coordinates, not the
    // sheet's.
    const TTriangle v = TurnFace(vertices, center, rotation);
    if (!FaceFits(scale, clipRect, origin, v, flaps, flapWidth, flapAngle)) return false;
    // The image goes first so that the outline and the flaps lie on top of it.
    if (image) LayImage(canvas, FaceImageBoxOf(scale, origin, v), *image);
    std::array<TDevPoint, 3> dev;
    for (int i = 0; i < 3; ++i) dev[i] = FaceToDevice(scale, origin, v[i]);
    DrawOutline(canvas, dev);
    DrawFlaps(canvas, scale, origin, v, flaps, flapWidth, flapAngle);
    return true;
}

}  // namespace vorinth
