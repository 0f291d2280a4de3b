// Runs with no display and no application object, as the command line does.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <functional>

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

struct Oriented {
    int a, b, c;
    const char* key;
};

class FaceImages : public ::testing::TestWithParam<Oriented> {};

TEST_P(FaceImages, KeepTheirPaperOrientation) {
    // Each corner of the image must land on the corner of its own vertex, on every face seen,
    // whichever way the solid is turned; a mirrored face carries the image mirrored.
    const Oriented o = GetParam();
    const Polyhedron& s = Solid(o.a, o.b, o.c, o.key);
    const FaceTexture tex = CornerColours(o.a, o.b, o.c, 200);
    for (double yaw : {0.3, 1.9, 3.5, 5.1}) {
        SolidPose pose = SolidPose::Initial();
        pose.Turn(yaw, 0.4);
        const QImage image = RenderSolidImage(s, QSize(400, 400), &tex, pose);
        SolidRenderer r;
        r.SetSolid(s);
        int checked = 0;
        for (size_t k = 0; k < s.Corners.size(); ++k) {
            const auto& f = s.Corners[k];
            QPointF q[3];
            for (int i = 0; i < 3; ++i) q[i] = r.Project(s.Points[f[i]], QRectF(0, 0, 400, 400), pose);
            // On a y-down screen a face seen from outside runs clockwise; a mirrored one the other way.
            const double turn =
                (q[1].x() - q[0].x()) * (q[2].y() - q[0].y()) - (q[1].y() - q[0].y()) * (q[2].x() - q[0].x());
            const bool mirrored = !s.Mirrored.empty() && s.Mirrored[k];
            if ((mirrored ? -turn : turn) < 2000) continue;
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

// A scalene disphenoid, both hands, and the 48-face solid whose faces are half mirror images.
const Oriented kOriented[] = {
    {40, 50, 60, "disphenoid"}, {40, 60, 50, "disphenoid"}, {61, 82, 100, "disdyakis-dodecahedron-100-82-61"}};
INSTANTIATE_TEST_SUITE_P(Solids, FaceImages, ::testing::ValuesIn(kOriented), [](const auto& param) {
    return std::to_string(param.param.a) + "_" + std::to_string(param.param.b) + "_" + std::to_string(param.param.c);
});

// A face image like the generator's: cells of a few mid colours, white outside the triangle.
FaceTexture Patterned(const TTriangle& t, int w) {
    std::vector<uint16_t> grid(40 * 69);
    uint32_t x = 12345;
    for (uint16_t& g : grid) {
        x = x * 1103515245u + 12345u;
        g = static_cast<uint16_t>((x >> 16) % 4);
    }
    const std::vector<TColor> palette = {RGB(200, 40, 40), RGB(40, 160, 60), RGB(50, 70, 200), RGB(230, 200, 60)};
    return MakeFaceTexture(t, PatternView{40, 69, grid, palette}, w);
}

double MeanGray(const QImage& image, const std::function<bool(int, int)>& take) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (take(x, y)) sum += qGray(image.pixel(x, y)), ++n;
    return n ? sum / double(n) : 0;
}

TEST(RenderSolid, APatternedSolidKeepsMostOfThePatternsBrightness) {
    const TTriangle t{TSglPoint{0, 0}, TSglPoint{48, 0}, TSglPoint{24, 41.569219f}};
    const FaceTexture tex = Patterned(t, 300);
    const QPolygonF inside({tex.Corners[0], tex.Corners[1], tex.Corners[2]});
    const double pattern = MeanGray(
        tex.Image, [&](int x, int y) { return inside.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill); });
    const QImage image = RenderSolidImage(Solid(48, 48, 48, "icosahedron"), QSize(400, 400), &tex);
    const QRgb background = image.pixel(0, 0);
    const double solid = MeanGray(image, [&](int x, int y) { return image.pixel(x, y) != background; });
    std::printf("pattern mean %.1f, patterned icosahedron mean %.1f (%.2f)\n", pattern, solid, solid / pattern);
    EXPECT_GE(solid, 0.8 * pattern);
    // Still shaded: faces turned differently differ.
    const QImage plain = RenderSolidImage(Solid(48, 48, 48, "icosahedron"), QSize(400, 400));
    EXPECT_LT(MeanGray(plain, [&](int x, int y) { return plain.pixel(x, y) != background; }), 0.9 * 255);
}

// On a black pattern and on a white one, every edge between two faces seen stands out from both.
TEST(RenderSolid, EdgesShowOnAnyPattern) {
    const Polyhedron& ico = Solid(48, 48, 48, "icosahedron");
    const SolidPose pose = SolidPose::Initial(ico);
    SolidRenderer r;
    r.SetSolid(ico);
    const std::vector<double> facing = r.Facing(pose);
    const QRectF area(0, 0, 400, 400);
    for (const QRgb colour : {qRgb(10, 10, 10), qRgb(250, 250, 250)}) {
        FaceTexture tex = CornerColours(48, 48, 48, 200);
        tex.Image.fill(colour);
        const QImage image = RenderSolidImage(ico, QSize(400, 400), &tex, pose);
        int checked = 0;
        for (size_t f = 0; f < ico.Corners.size(); ++f)
            for (size_t g = f + 1; g < ico.Corners.size(); ++g) {
                if (facing[f] < 0.2 || facing[g] < 0.2) continue;
                std::vector<int32_t> shared;
                for (int32_t u : ico.Corners[f])
                    for (int32_t v : ico.Corners[g])
                        if (u == v) shared.push_back(u);
                if (shared.size() != 2) continue;
                const QPointF mid =
                    (r.Project(ico.Points[shared[0]], area, pose) + r.Project(ico.Points[shared[1]], area, pose)) / 2;
                // Toward each face's centre, six pixels off the edge, against the most the edge
                // stands out across its width.
                for (size_t h : {f, g}) {
                    QPointF c;
                    for (int32_t v : ico.Corners[h]) c += r.Project(ico.Points[v], area, pose) / 3;
                    const QPointF unit = (c - mid) / std::hypot(c.x() - mid.x(), c.y() - mid.y());
                    const int face = qGray(image.pixel((mid + 6 * unit).toPoint()));
                    int most = 0;
                    for (double d = -2; d <= 2; d += 0.5)
                        most = std::max(most, std::abs(qGray(image.pixel((mid + d * unit).toPoint())) - face));
                    EXPECT_GT(most, 60) << std::hex << colour << " edge at " << mid.x() << "," << mid.y();
                }
                ++checked;
            }
        EXPECT_GE(checked, 3);
    }
}

// The first view shows the form: at least three faces seen squarely, none edge on, no edge end on.
TEST(SolidPose, FirstViewShowsTheForm) {
    const Oriented solids[] = {
        {48, 48, 48, "tetrahedron"},
        {48, 48, 48, "octahedron"},
        {48, 48, 48, "icosahedron"},
        {48, 48, 48, "snub-disphenoid"},
        {40, 50, 60, "disphenoid"},
        {30, 30, 40, "bipyramid-3"},
        {50, 50, 30, "bipyramid-10"},
        {30, 30, 50, "triakis-tetrahedron"},
        {40, 40, 50, "gyroelongated-bipyramid-4"},
        {40, 40, 50, "tetrakis-hexahedron"},
        {61, 82, 100, "disdyakis-dodecahedron-100-82-61"},
    };
    for (const Oriented& o : solids) {
        SCOPED_TRACE(o.key);
        const Polyhedron& s = Solid(o.a, o.b, o.c, o.key);
        const SolidPose pose = SolidPose::Initial(s);
        SolidRenderer r;
        r.SetSolid(s);
        const std::vector<double> facing = r.Facing(pose);
        EXPECT_GE(std::count_if(facing.begin(), facing.end(), [](double z) { return z > 0.2; }), 3);
        EXPECT_EQ(std::count_if(facing.begin(), facing.end(), [](double z) { return std::abs(z) < 0.03; }), 0);
        EXPECT_EQ(r.EdgesEndOn(pose), 0);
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
