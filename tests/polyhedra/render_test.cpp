// Runs with no display and no application object, as the command line does.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

#include "polyhedra/solids.h"
#include "render/solid_renderer.h"

using namespace vorinth;

namespace {

const Polyhedron& Solid(int a, int b, int c, const std::string& key) {
    static std::vector<std::vector<Polyhedron>> keep;
    keep.push_back(PlanPolyhedra(a, b, c));
    if (const Polyhedron* p = FindSolid(keep.back(), key)) return *p;
    throw std::runtime_error("no " + key);
}

// Pure red near P0, green near P1, blue near P2 of a triangle drawn as the face image would hold it.
FaceTexture CornerColours(int a, int b, int c, int w) {
    const Extended cosA = Extended(a * a + c * c - b * b) / (2 * a * c);
    const TTriangle t{TSglPoint{0, 0}, TSglPoint{float(a), 0},
                      TSglPoint{float(c * cosA), float(c * std::sqrt(1 - cosA * cosA))}};
    const auto k = FaceImageCorners(t, w);
    FaceTexture tex;
    tex.Corners = {QPointF(k[0].x, k[0].y), QPointF(k[1].x, k[1].y), QPointF(k[2].x, k[2].y)};
    int h = 0;
    for (const auto& q : k) h = std::max(h, int(std::ceil(q.y)) + 1);
    tex.Image = QImage(w, h, QImage::Format_RGB32);
    const QRgb colour[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int best = 0;
            double bestD = 1e30;
            for (int i = 0; i < 3; ++i) {
                const double d = std::hypot(x - tex.Corners[i].x(), y - tex.Corners[i].y());
                if (d < bestD) bestD = d, best = i;
            }
            tex.Image.setPixel(x, y, colour[best]);
        }
    return tex;
}

int Dominant(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return r >= g && r >= b ? 0 : (g >= b ? 1 : 2);
}

TEST(RenderSolid, NeedsNoDisplay) {
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
    const FaceTexture tex = CornerColours(48, 48, 48, 120);
    const QImage image = RenderSolidImage(Solid(48, 48, 48, "icosahedron"), QSize(300, 300), &tex);
    QTemporaryDir dir;
    const QString file = dir.filePath("ico.png");
    ASSERT_TRUE(image.save(file));
    const QImage back(file);
    ASSERT_EQ(back.size(), QSize(300, 300));
    EXPECT_EQ(back.pixel(0, 0), SolidRenderer::kBackground);
    EXPECT_EQ(back.pixel(299, 299), SolidRenderer::kBackground);
    EXPECT_NE(back.pixel(150, 150), SolidRenderer::kBackground);
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
}

TEST(RenderSolid, DrawsOnlyTheFrontFaces) {
    struct Case {
        const char* what;
        double yaw;
        int faces;
    };
    // Looking down the octahedron's axis four faces face the viewer; turned by an eighth they
    // show two, the other two edge on.
    const Case cases[] = {{"down the axis", 0, 4}, {"an eighth turned", M_PI / 4, 2}};
    SolidRenderer r;
    r.SetSolid(Solid(40, 40, 40, "octahedron"));
    for (const Case& c : cases) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        SolidPose pose;
        pose.Turn(c.yaw, 0);
        EXPECT_EQ(r.Render(p, QRectF(0, 0, 200, 200), pose), c.faces) << c.what;
    }
}

TEST(SolidPose, DraggingCarriesTheFrontAlong) {
    // The octahedron's vertex nearest the viewer sits in the middle; a drag right or down moves it
    // right or down on the screen, and zooming in moves a side vertex outward.
    SolidRenderer r;
    const Polyhedron& o = Solid(40, 40, 40, "octahedron");
    r.SetSolid(o);
    const QRectF area(0, 0, 200, 200);
    const Vec3 front{0, 0, o.Circumradius}, side{o.Circumradius, 0, 0};
    SolidPose right, down, zoomed;
    right.Turn(0.2, 0);
    down.Turn(0, 0.2);
    zoomed.Zoom = 2;
    EXPECT_EQ(r.Project(front, area, SolidPose{}), QPointF(100, 100));
    EXPECT_GT(r.Project(front, area, right).x(), 110);
    EXPECT_NEAR(r.Project(front, area, right).y(), 100, 1e-9);
    EXPECT_GT(r.Project(front, area, down).y(), 110);
    EXPECT_NEAR(r.Project(front, area, down).x(), 100, 1e-9);
    EXPECT_NEAR(r.Project(side, area, zoomed).x() - 100, 2 * (r.Project(side, area, SolidPose{}).x() - 100), 1e-9);
}

TEST(RenderSolid, FacesFacingTheLightAreBrighter) {
    const Polyhedron& o = Solid(40, 40, 40, "octahedron");
    const QImage image = RenderSolidImage(o, QSize(200, 200), nullptr, SolidPose{});
    SolidRenderer r;
    r.SetSolid(o);
    // Seen down z, the face towards the upper left against the one towards the lower right.
    auto at = [&](double x, double y) {
        const Extended d = o.Circumradius / 3;
        const QPointF s = r.Project(Vec3{x * d, y * d, d}, QRectF(0, 0, 200, 200), SolidPose{});
        return qGray(image.pixel(s.toPoint()));
    };
    EXPECT_GT(at(-1, 1), at(1, -1) + 30);
}

TEST(RenderSolid, FaceImagesKeepTheirPaperOrientation) {
    // A scalene disphenoid: each corner of the image must land on the corner of its own
    // vertex, on every face seen, whichever way the solid is turned.
    const Polyhedron& s = Solid(40, 50, 60, "disphenoid");
    const FaceTexture tex = CornerColours(40, 50, 60, 200);
    for (double yaw : {0.3, 1.9, 3.5, 5.1}) {
        SolidPose pose = SolidPose::Initial();
        pose.Turn(yaw, 0.4);
        const QImage image = RenderSolidImage(s, QSize(400, 400), &tex, pose);
        SolidRenderer r;
        r.SetSolid(s);
        int checked = 0;
        for (const auto& f : s.Corners) {
            QPointF q[3];
            for (int i = 0; i < 3; ++i) q[i] = r.Project(s.Points[f[i]], QRectF(0, 0, 400, 400), pose);
            // On a y-down screen a face seen from outside runs clockwise.
            const double turn = (q[1].x() - q[0].x()) * (q[2].y() - q[0].y()) - (q[1].y() - q[0].y()) * (q[2].x() - q[0].x());
            if (turn < 2000) continue;
            const QPointF centre = (q[0] + q[1] + q[2]) / 3;
            for (int i = 0; i < 3; ++i) {
                const QPointF probe = centre + 0.7 * (q[i] - centre);
                EXPECT_EQ(Dominant(image.pixel(probe.toPoint())), i) << "yaw " << yaw << " corner " << i;
            }
            ++checked;
        }
        EXPECT_GE(checked, 1) << "yaw " << yaw;
    }
}

TEST(SolidPng, IsThePictureAsAPngFile) {
    const std::vector<Polyhedron> plan = PlanPolyhedra(48, 48, 48);
    const Polyhedron* solid = FindSolid(plan, "octahedron");
    ASSERT_NE(solid, nullptr);
    const std::string png = SolidPng(*solid, QSize(320, 240));
    ASSERT_FALSE(png.empty());
    QImage read;
    ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(read.size(), QSize(320, 240));
    const QImage drawn = RenderSolidImage(*solid, QSize(320, 240));
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), drawn.convertToFormat(QImage::Format_ARGB32));
}

TEST(MakeFaceTexture, IsTheFaceImageWithItsCorners) {
    // One state everywhere, drawn red: the corners sit on the image's red triangle.
    const std::vector<uint16_t> grid(10 * 17, 1);
    const std::vector<TColor> palette = {RGB(0, 0, 0), RGB(255, 0, 0)};
    const TTriangle t{TSglPoint{0, 0}, TSglPoint{60, 0}, TSglPoint{10, 40}};
    const FaceTexture tex = MakeFaceTexture(t, PatternView{10, 17, grid, palette}, 120);
    ASSERT_EQ(tex.Image.width(), 120);
    EXPECT_EQ(tex.Image.height(), 80);
    EXPECT_EQ(tex.Corners[1], QPointF(120, 0));
    EXPECT_EQ(tex.Corners[2], QPointF(20, 80));
    const QPointF inside = (tex.Corners[0] + tex.Corners[1] + tex.Corners[2]) / 3;
    EXPECT_EQ(tex.Image.pixel(inside.toPoint()), qRgb(255, 0, 0));
    // Outside the triangle the nearest cell's colour: a face's edge never samples white paper.
    EXPECT_EQ(tex.Image.pixel(118, 78), qRgb(255, 0, 0));
}

}  // namespace
