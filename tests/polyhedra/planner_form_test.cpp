/*
 * Drives the planner window as a user and its host program would, and reads the results back from
 * its list, labels and solid view. Sides and faces per sheet go in through the form's setters,
 * which refill the list and move the selection; face images go in through a source callback or a
 * bitmap. Drawing happens later in the event loop, so the tests of the picture show the form, wait
 * for it to be exposed and let events run before they count paints or grab pixels.
 */
#include "polyhedra/planner_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include "base/numeric.h"
#include "platform/application.h"
#include "platform/controls.h"

namespace vorinth {
namespace {

// GoogleTest makes a new fixture for each test, so no sides, selection or image carry over. The
// form must stay the first member: members are initialised in order of declaration, and the others
// search inside it.
struct Planner : ::testing::Test {
    TPolyhedraFm form;
    QTreeWidget* list = FindControl<QTreeWidget>(&form, QStringLiteral("SolidLst"));
    QLabel* nothing = FindControl<QLabel>(&form, QStringLiteral("NothingLbl"));
    QLabel* detail = FindControl<QLabel>(&form, QStringLiteral("DetailLbl"));
    PolyhedronView* view = FindControl<PolyhedronView>(&form, QStringLiteral("SolidView"));

    // The four columns are name, faces, sheets and fit. Row i must exist, because topLevelItem
    // returns null outside the list.
    QStringList Row(int i) const {
        QStringList r;
        for (int c = 0; c < 4; ++c) r << list->topLevelItem(i)->text(c);
        return r;
    }
    // Keeps the event loop running for at least ms milliseconds. A plain sleep would hold up the
    // timers and paint events the view depends on.
    void Settle(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

TEST_F(Planner, ListsNameFacesSheetsAndFit) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("立体を組む"));
    form.SetSides(48, 48, 48);
    // Sheets are faces divided by 12, rounded up: 4 faces take 1 sheet, 20 take 2, and the 60
    // further down take 5.
    form.SetFacesPerSheet(12);
    ASSERT_EQ(list->topLevelItemCount(), 8);
    EXPECT_EQ(Row(0), (QStringList{"正四面体", "4", "1", ""}));
    EXPECT_EQ(Row(7), (QStringList{"正二十面体", "20", "2", ""}));
    form.SetFacesPerSheet(0);  // not one face fits the paper
    EXPECT_EQ(Row(7)[2], QStringLiteral("—"));

    form.SetFacesPerSheet(12);
    form.SetSides(62, 62, 70);
    const int last = list->topLevelItemCount() - 1;
    EXPECT_EQ(Row(last), (QStringList{"五方十二面体", "60", "5", "0.05 mm"}));
    EXPECT_TRUE(nothing->isHidden());
}

TEST_F(Planner, SaysSoAndNamesTheNearestWhenNothingCloses) {
    form.SetSides(30, 40, 50);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(nothing->isHidden());
    EXPECT_TRUE(nothing->text().contains(QStringLiteral("30, 40, 49 mm"))) << nothing->text().toStdString();
    EXPECT_TRUE(detail->text().isEmpty());
    // 30 + 10 is less than 50, so these sides cannot meet; the form must show its message here
    // too.
    form.SetSides(30, 10, 50);  // no triangle at all
    EXPECT_FALSE(nothing->isHidden());
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

TEST_F(Planner, KeepsTheChosenSolidWhileTheSidesMove) {
    form.SetSides(48, 48, 48);
    // Row 7 is the icosahedron, the last of the eight solids for this triangle.
    list->setCurrentItem(list->topLevelItem(7));
    EXPECT_EQ(form.SelectedKey(), "icosahedron");
    // 45.65 is the circumradius of a regular icosahedron with 48 mm edges: 48 * 0.95106.
    EXPECT_TRUE(detail->text().contains(QStringLiteral("45.65"))) << detail->text().toStdString();
    form.SetSides(47, 47, 47);
    EXPECT_EQ(form.SelectedKey(), "icosahedron");
    form.SetSides(40, 50, 60);  // gone: the first solid takes its place
    EXPECT_EQ(form.SelectedKey(), "disphenoid");
}

TEST_F(Planner, TurnsWithTheMouseAndZoomsWithTheWheel) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const SolidPose before = view->Pose();
    const QPoint mid = view->rect().center();
    QTest::mousePress(view, Qt::LeftButton, {}, mid);
    // During a drag no button changes, hence NoButton, but the left one is reported as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(mid + QPoint(40, 10)), view->mapToGlobal(QPointF(mid + QPoint(40, 10))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, mid + QPoint(40, 10));
    EXPECT_NE(view->Pose().R, before.R);

    // Qt counts 120 for one notch of a common wheel, so 240 is two notches.
    QWheelEvent wheel(QPointF(mid), view->mapToGlobal(QPointF(mid)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_GT(view->Pose().Zoom, 1.2);
}

TEST_F(Planner, RedrawsAtMostThirtyTimesASecondAndMakesImagesOnlyToDraw) {
    form.SetSides(48, 48, 48);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int made = 0;
    form.SetFaceImageSource([&] {
        ++made;
        QImage red(120, 104, QImage::Format_RGB32);
        red.fill(qRgb(230, 20, 20));
        return red;
    });
    // Lets the paints caused by showing the form and setting the source finish before the baseline
    // is taken.
    Settle(100);
    const int paints = view->PaintCount();
    QElapsedTimer t;
    t.start();
    int changes = 0;
    while (t.elapsed() < 500) {
        form.PatternChanged();
        ++changes;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    Settle(50);
    const int drawn = view->PaintCount() - paints;
    // Proves that changes came far faster than frames; with only a few, the upper limit below
    // would hold without any throttling.
    EXPECT_GT(changes, 100);
    EXPECT_GE(drawn, 3);
    // Frames at least kFrameMs apart, counted from the first frame in the window on.
    EXPECT_LE(drawn, int(t.elapsed() / PolyhedronView::kFrameMs) + 1);
    // An image made for each change instead of each paint would push this count past the paints.
    EXPECT_LE(made, view->PaintCount());
    EXPECT_GT(view->LastFaceCount(), 0);

    // The faces carry the image.
    const QImage shot = view->grab().toImage();
    const QRgb centre = shot.pixel(shot.rect().center());
    // Compares channels instead of an exact colour, since shading alters the brightness of a face.
    EXPECT_GT(qRed(centre), 2 * qGreen(centre)) << std::hex << centre;
}

TEST_F(Planner, AFaceImageThatCannotBeMadeLeavesPlainFaces) {
    form.SetSides(48, 48, 48);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int reported = 0;
    // The sink belongs to the shared application object and refers to a local counter, so it is
    // cleared again before the test ends.
    TApplication::Instance()->ErrorSink = [&](const QString&) { ++reported; };
    form.SetFaceImageSource([]() -> QImage { throw FloatError("no pattern yet"); });
    Settle(80);
    TApplication::Instance()->ErrorSink = nullptr;
    EXPECT_EQ(reported, 0);
    const QImage shot = view->grab().toImage();
    const QRgb centre = shot.pixel(shot.rect().center());
    EXPECT_NE(centre, SolidRenderer::kBackground);  // the solid is there, in plain paper colour
    EXPECT_LT(std::abs(qRed(centre) - qGreen(centre)), 60) << std::hex << centre;
}

TEST_F(Planner, TakesTheFaceImageAsABitmap) {
    form.SetSides(48, 48, 48);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(120, 104);
    bmp.Canvas().Brush.Color = RGB(20, 20, 230);
    // Blue also tests the byte order: with red and blue exchanged the face would come out red and
    // fail the last check.
    bmp.Canvas().FillRect(Rect(0, 0, 120, 104));
    form.SetFaceImage(bmp);
    Settle(80);
    const QImage shot = view->grab().toImage();
    const QRgb centre = shot.pixel(shot.rect().center());
    EXPECT_GT(qBlue(centre), 2 * qRed(centre)) << std::hex << centre;
}

}  // namespace
}  // namespace vorinth
