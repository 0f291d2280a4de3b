/*
 * Drives the polyhedron planner form through its public calls, its named controls and synthetic
 * input, then checks the list, the detail text, the 3D view, the settings file and the kits it
 * saves or prints. Sides, flaps and faces per sheet go in; the form rebuilds its plan, folds large
 * families into rows, and the current row decides the solid that is drawn, described and exported.
 * Kit counts and repaints arrive through the event loop, so tests pump events before reading them.
 * The printer and the application's error sink are shared by the whole process, so tests that
 * change them must put them back.
 */
#include "ui/planner_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/numeric.h"
#include "export/kit_writer.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/printer.h"
#include "settings/ini_file.h"
#include "tests/ui/menu_pick.h"
#include "ui/export_dialog.h"
#include "ui/polyhedron_view.h"

namespace vorinth {
namespace {

// Gives each test a form of its own. Members are initialised in the order they are declared, so
// form has to stay first: the pointers below are looked up inside it. They are borrowed, belong to
// the form and die with it.
struct Planner : ::testing::Test {
    TPolyhedraFm form;
    QTreeWidget* list = FindControl<QTreeWidget>(&form, QStringLiteral("SolidLst"));
    QLabel* nothing = FindControl<QLabel>(&form, QStringLiteral("NothingLbl"));
    QLabel* detail = FindControl<QLabel>(&form, QStringLiteral("DetailLbl"));
    PolyhedronView* view = FindControl<PolyhedronView>(&form, QStringLiteral("PolyhedronView"));

    // The index must be below topLevelItemCount, because topLevelItem returns null past the end
    // and the result is used unchecked.
    QStringList Row(int i) const {
        QStringList r;
        // Name, faces, sheets and fit; the kit's sheets (column 3) have tests of their own.
        for (int c : {0, 1, 2, 4}) r << list->topLevelItem(i)->text(c);
        return r;
    }
    // Keeps the event loop turning for at least this many milliseconds, in slices of up to 5, so
    // that timers and queued repaints can run. It waits for time, not for a condition; where a
    // result may take long, the tests loop on the result itself with a deadline.
    void Settle(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

TEST_F(Planner, ListsNameFacesSheetsAndFit) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("立体を組む"));
    // At 12 faces a sheet the counts round up: 4 faces take 1 sheet and 20 faces take 2.
    form.SetSides(48, 48, 48);
    form.SetFacesPerSheet(12);
    ASSERT_EQ(list->topLevelItemCount(), 8);
    EXPECT_EQ(Row(0), (QStringList{"正四面体", "4", "1", ""}));
    EXPECT_EQ(Row(7), (QStringList{"正二十面体", "20", "2", ""}));
    form.SetFacesPerSheet(0);  // not one face fits the paper
    EXPECT_EQ(Row(7)[2], QStringLiteral("—"));

    form.SetFacesPerSheet(12);
    // The row count for this triangle is not fixed here, so the last row is found from the count.
    // Its 60 faces at 12 a sheet fill 5 sheets exactly.
    form.SetSides(62, 62, 70);
    const int last = list->topLevelItemCount() - 1;
    EXPECT_EQ(Row(last), (QStringList{"五方十二面体", "60", "5", "0.05 mm"}));
    // isHidden tells whether the label itself was hidden. isVisible would be false for every child
    // here, since this test never shows the form.
    EXPECT_TRUE(nothing->isHidden());
}

TEST_F(Planner, SaysSoWhenNothingCloses) {
    // A right triangle once closed nothing; the solids with a zigzag rim close for it.
    form.SetSides(30, 40, 50);
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_TRUE(nothing->isHidden());
    EXPECT_EQ(Row(0)[0], QStringLiteral("正方偏三角面体 (縁 30)"));
    // 30 + 10 is 40, short of the third side of 50, so the sides cannot meet. The form must then
    // empty both list and details and explain itself in the label.
    form.SetSides(30, 10, 50);  // no triangle at all
    EXPECT_FALSE(nothing->isHidden());
    EXPECT_EQ(nothing->text(), QStringLiteral("三角形になりません。"));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(detail->text().isEmpty());
    EXPECT_TRUE(FindControl<QPushButton>(&form, QStringLiteral("NearestBtn"))->isHidden());
}

TEST_F(Planner, KeepsTheChosenSolidWhileTheSidesMove) {
    form.SetSides(48, 48, 48);
    list->setCurrentItem(list->topLevelItem(7));
    EXPECT_EQ(form.SelectedKey(), "icosahedron");
    // The circumradius of an icosahedron is about 0.9511 times its edge, and 0.9511 × 48 gives
    // 45.65 mm.
    EXPECT_TRUE(detail->text().contains(QStringLiteral("45.65"))) << detail->text().toStdString();
    // The choice is followed by key, so it has to survive the list being worked out again for
    // another edge length as long as the same solid is still in the plan.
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
    // During a drag the move event names no button of its own; the held left button appears in the
    // set of pressed buttons instead. The position is given both in the view and on the screen, 40
    // pixels right and 10 down of the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(mid + QPoint(40, 10)), view->mapToGlobal(QPointF(mid + QPoint(40, 10))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, mid + QPoint(40, 10));
    EXPECT_NE(view->Pose().R, before.R);

    // Wheel angles come in eighths of a degree and a usual notch is 120, so 240 stands for two
    // notches. The pixel delta is left empty, as with a plain mouse wheel.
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
    // Counts how often the form asks for an image. PatternChanged is called far more often than
    // frames are drawn, so a source called straight from it would push the count past the number
    // of paints.
    form.SetFaceImageSource([&] {
        ++made;
        QImage red(120, 104, QImage::Format_RGB32);
        red.fill(qRgb(230, 20, 20));
        return red;
    });
    // Lets the first paints after showing pass, so that they are not counted against the loop
    // below.
    Settle(100);
    const int paints = view->PaintCount();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 300; ++i) {
        form.PatternChanged();
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // A busy machine only draws fewer frames, so the bound holds however long the loop took.
    const int drawnDuring = view->PaintCount() - paints;
    // The extra one allows for a frame already due when the clock starts: a loop lasting ten frame
    // lengths may draw eleven times.
    EXPECT_LE(drawnDuring, int(t.elapsed() / PolyhedronView::kFrameMs) + 1);
    // However slow the machine, the pattern is followed in the end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->PaintCount() > paints; }, 10000));
    Settle(50);
    // PaintCount includes the paints made before the source was set, so this is an upper bound: at
    // most one image for each paint, and none without one.
    EXPECT_LE(made, view->PaintCount());
    EXPECT_GT(view->LastFaceCount(), 0);

    // The faces carry the image.
    const QImage shot = view->grab().toImage();
    // The middle of the view lies on the solid. Shading may darken the colour, so the channels are
    // compared with each other: the image has 230 red to 20 green, and a ratio above 2 leaves
    // ample room for the light.
    const QRgb centre = shot.pixel(shot.rect().center());
    EXPECT_GT(qRed(centre), 2 * qGreen(centre)) << std::hex << centre;
}

TEST_F(Planner, AFaceImageThatCannotBeMadeLeavesPlainFaces) {
    form.SetSides(48, 48, 48);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int reported = 0;
    // The sink belongs to the one application object and this lambda refers to a local counter, so
    // it is cleared again before the checks.
    TApplication::Instance()->ErrorSink = [&](const QString&) { ++reported; };
    // The return type has to be written out, because a lambda that only throws would be deduced to
    // return void.
    form.SetFaceImageSource([]() -> QImage { throw FloatError("no pattern yet"); });
    Settle(80);
    TApplication::Instance()->ErrorSink = nullptr;
    EXPECT_EQ(reported, 0);
    const QImage shot = view->grab().toImage();
    const QRgb centre = shot.pixel(shot.rect().center());
    EXPECT_NE(centre, SolidRenderer::kBackground);  // the solid is there, in plain paper colour
    // Paper colour is close to grey, so red and green stay near each other even when shaded. A
    // face in the red of the test above would have them 210 apart before shading.
    EXPECT_LT(std::abs(qRed(centre) - qGreen(centre)), 60) << std::hex << centre;
}

TEST_F(Planner, TakesTheFaceImageAsABitmap) {
    form.SetSides(48, 48, 48);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(120, 104);
    // Blue is the largest channel and red is small, so a swap of red and blue between the bitmap
    // and the drawn face would turn the centre red and fail the check below.
    bmp.Canvas().Brush.Color = RGB(20, 20, 230);
    bmp.Canvas().FillRect(Rect(0, 0, 120, 104));
    form.SetFaceImage(bmp);
    Settle(80);
    const QImage shot = view->grab().toImage();
    const QRgb centre = shot.pixel(shot.rect().center());
    EXPECT_GT(qBlue(centre), 2 * qRed(centre)) << std::hex << centre;
}

TEST_F(Planner, ShowsFlatSolidsOnlyWhenAskedAndMarksThem) {
    QCheckBox* all = FindControl<QCheckBox>(&form, QStringLiteral("AllChk"));
    EXPECT_EQ(all->text(), QStringLiteral("すべて表示"));
    // An equifacial tetrahedron needs acute faces and flattens as their largest angle nears 90°.
    // Here 29² + 29² is 1682 against 41² = 1681, so the angle is just under a right angle: the
    // solid closes, but is almost flat and stays out of the list until the box is ticked.
    form.SetSides(29, 29, 41);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("双三角錐"));
    all->setChecked(true);
    ASSERT_EQ(list->topLevelItemCount(), 7);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("等面四面体"));
    EXPECT_EQ(list->topLevelItem(0)->text(5), QStringLiteral("平ら"));
    EXPECT_EQ(list->topLevelItem(1)->text(5), QString());
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_TRUE(detail->text().contains(QStringLiteral("平ら"))) << detail->text().toStdString();
}

TEST_F(Planner, NamesTheWholeSolidOnHoverAndMarksMirroredFaces) {
    // With three different sides the solid needs both the triangle and its mirror image: 24 of its
    // 48 faces are mirrored. The name gives the sides from the longest down, whatever order they
    // were entered in.
    form.SetSides(61, 82, 100);
    const int last = list->topLevelItemCount() - 1;
    ASSERT_GE(last, 0);
    EXPECT_EQ(list->topLevelItem(last)->text(0), QStringLiteral("六方八面体 (100・82・61)"));
    EXPECT_EQ(list->topLevelItem(last)->text(5), QStringLiteral("鏡像 24 面"));
    EXPECT_EQ(list->topLevelItem(last)->toolTip(0), QStringLiteral("六方八面体 (100・82・61) (鏡像 24 面)"));
    EXPECT_EQ(list->headerItem()->text(4), QStringLiteral("カタランとの差"));
    form.SetSides(200, 200, 10);
    ASSERT_GT(list->topLevelItemCount(), 0);
    // These sides give families that fold. A family row's hover text adds a note in brackets to
    // its name, while a member's is its bare name.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* family = list->topLevelItem(i);
        EXPECT_TRUE(family->toolTip(0).startsWith(family->text(0) + QStringLiteral(" (")))
            << family->toolTip(0).toStdString();
        for (int j = 0; j < family->childCount(); ++j)
            EXPECT_EQ(family->child(j)->toolTip(0), family->child(j)->text(0));
    }
}

// Every solid the list holds, a folded family's members with it; sorted.
std::vector<std::string> ListedKeys(const QTreeWidget* list) {
    std::vector<std::string> keys;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = list->topLevelItem(i);
        // A row without children is a solid itself and gives its own key. A family row is passed
        // over, as its members supply theirs; adding it too would count a solid twice.
        if (top->childCount() == 0) keys.push_back(top->data(0, Qt::UserRole).toString().toStdString());
        for (int j = 0; j < top->childCount(); ++j)
            keys.push_back(top->child(j)->data(0, Qt::UserRole).toString().toStdString());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Sorted like ListedKeys, so the two compare equal whatever order list and plan use. Duplicates
// are kept, so a solid that is listed twice or dropped makes the vectors differ.
std::vector<std::string> PlanKeys(const std::vector<Polyhedron>& plan) {
    std::vector<std::string> keys;
    for (const Polyhedron& p : plan) keys.push_back(p.Key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST_F(Planner, FoldsAFamilyOfManyIntoOneRowThatOpens) {
    form.SetFacesPerSheet(20);
    form.SetSides(200, 200, 10);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* bipyramids = list->topLevelItem(0);
    QTreeWidgetItem* gyro = list->topLevelItem(1);
    EXPECT_EQ(bipyramids->text(0), QStringLiteral("双角錐 7〜62"));
    // A bipyramid on n sides has 2n faces, so 7 to 62 gives 14 to 124. At 20 faces a sheet that is
    // 1 sheet for 14 and 7 for 124, and the range holds 62 − 7 + 1 = 56 solids.
    EXPECT_EQ(bipyramids->text(1), QStringLiteral("14〜124"));
    EXPECT_EQ(bipyramids->text(2), QStringLiteral("1〜7"));
    EXPECT_EQ(bipyramids->text(5), QStringLiteral("56 種"));
    EXPECT_EQ(bipyramids->toolTip(0), QStringLiteral("双角錐 7〜62 (56 種)・開くと一つずつ選べます"));
    EXPECT_EQ(bipyramids->childCount(), 56);
    EXPECT_EQ(bipyramids->child(0)->text(0), QStringLiteral("双七角錐"));
    EXPECT_EQ(gyro->text(0), QStringLiteral("ねじれ双角錐 12〜36"));
    EXPECT_EQ(gyro->childCount(), 25);
    EXPECT_FALSE(bipyramids->isExpanded());
    EXPECT_EQ(ListedKeys(list), PlanKeys(form.Plan()));

    // The folded row stands for its member farthest from flat, for the view, the details and the kit.
    list->setCurrentItem(bipyramids);
    const std::vector<PlanRow> rows = FoldPlan(form.Plan());
    // Representative is an index into the plan that was handed to FoldPlan, not into the fold's
    // own rows. Entry 0 of the fold matches the first row of the list.
    const Polyhedron& rep = form.Plan()[rows[0].Representative];
    EXPECT_EQ(form.SelectedKey(), rep.Key);
    EXPECT_TRUE(detail->text().startsWith(QStringLiteral("代表: ") + QString::fromStdString(rep.Name)))
        << detail->text().toStdString();
    const std::optional<Kit> kit = form.SelectedKit();
    ASSERT_TRUE(kit.has_value());
    // Adding up the faces over the sheets shows that the kit holds as many as the solid has,
    // wherever the sheet breaks fall.
    size_t faces = 0;
    for (const KitSheet& sheet : kit->Sheets) faces += sheet.Faces.size();
    EXPECT_EQ(faces, size_t(rep.Faces));

    // A new page keeps the folded row chosen, and a member chosen by key opens its family.
    form.SetFacesPerSheet(10);
    // From here on rows are looked up in the list again instead of through the earlier pointers,
    // so the checks do not rely on items outliving a refill.
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("双角錐 7〜62"));
    form.Select("bipyramid-40");
    EXPECT_EQ(form.SelectedKey(), "bipyramid-40");
    EXPECT_TRUE(list->topLevelItem(0)->isExpanded());
    EXPECT_EQ(list->currentItem()->parent(), list->topLevelItem(0));
    EXPECT_FALSE(detail->text().contains(QStringLiteral("代表")));
    form.SetSides(200, 200, 11);  // the family stays open on the member
    EXPECT_EQ(form.SelectedKey(), "bipyramid-40");
    EXPECT_TRUE(list->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(list->topLevelItem(1)->isExpanded());

    // The kit column ranges over the members once each is counted.
    QElapsedTimer t;
    // A row shows an ellipsis until its kits are counted, which goes on while events are handled.
    // The loop watches the second family and gives up after a minute; the checks below then
    // require a number in every member of both families and print the text that was not one.
    t.start();
    while (list->topLevelItem(1)->text(3) == QStringLiteral("…") && t.elapsed() < 60000) Settle(20);
    for (QTreeWidgetItem* family : {list->topLevelItem(0), list->topLevelItem(1)}) {
        // Starting from the two extremes, the first member sets both bounds. With members at 2, 5
        // and 9 the family must read 2〜9, and a single number when all agree.
        int lo = INT_MAX, hi = 0;
        for (int j = 0; j < family->childCount(); ++j) {
            bool ok = false;
            const int n = family->child(j)->text(3).toInt(&ok);
            ASSERT_TRUE(ok) << family->child(j)->text(3).toStdString();
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
        EXPECT_EQ(family->text(3), lo == hi ? QString::number(lo) : QStringLiteral("%1〜%2").arg(lo).arg(hi));
    }

    // Flat members join their family, and the row says how many are flat.
    FindControl<QCheckBox>(&form, QStringLiteral("AllChk"))->setChecked(true);
    ASSERT_EQ(list->topLevelItemCount(), 4);  // with the flat zigzag rim between the families
    // With flat solids shown, the family's range begins at 3 sides instead of 7, since the flat
    // members are folded into the same row.
    EXPECT_TRUE(list->topLevelItem(1)->text(0).startsWith(QStringLiteral("双角錐 3〜")))
        << list->topLevelItem(1)->text(0).toStdString();
    EXPECT_TRUE(list->topLevelItem(1)->text(5).contains(QStringLiteral("種・平ら ")))
        << list->topLevelItem(1)->text(5).toStdString();
    EXPECT_EQ(ListedKeys(list), PlanKeys(form.Plan()));
    EXPECT_EQ(form.SelectedKey(), "bipyramid-40");
}

TEST_F(Planner, OpensAFoldedFamilyFromTheKeyboard) {
    form.SetSides(200, 200, 10);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    // Right opens a closed branch in a Qt tree view, and Down then steps onto its first child. The
    // family starts at 7 sides, so that child is bipyramid-7.
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_TRUE(list->topLevelItem(0)->isExpanded());
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(form.SelectedKey(), "bipyramid-7");
}

// The examples still offer every solid they did, and no triangle's list runs long.
TEST_F(Planner, ListsEverySolidInAShortList) {
    const std::vector<std::array<int32_t, 3>> examples = {
        {200, 200, 10}, {60, 60, 59}, {50, 50, 80},  {41, 41, 70},  {40, 40, 50},  {60, 60, 100},
        {87, 87, 150},  {29, 29, 41}, {40, 70, 100}, {61, 82, 100}, {54, 85, 100}, {50, 50, 30},
    };
    std::vector<std::array<int32_t, 3>> triangles = examples;
    // Isosceles triangles spread over the range, with the base kept below twice the leg so that
    // each one closes. A leg of 10 takes a base of 10 alone, as 21 is not below 20; a leg of 200
    // takes bases from 10 to 197.
    for (int32_t leg = 10; leg <= 200; leg += 19)
        for (int32_t base = 10; base < 2 * leg && base <= 200; base += 11) triangles.push_back({leg, leg, base});
    for (const auto& [a, b, c] : triangles) {
        const std::string at = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
        form.SetSides(a, b, c);
        EXPECT_LE(list->topLevelItemCount(), 12) << at;
        EXPECT_EQ(size_t(list->topLevelItemCount()), FoldPlan(form.Plan()).size()) << at;
        // The expected keys come from planning the sides directly rather than from the form, so a
        // solid lost anywhere between the plan and the folded list is noticed.
        EXPECT_EQ(ListedKeys(list), PlanKeys(PlanPolyhedra(a, b, c))) << at;
    }
    form.SetSides(60, 60, 59);  // few enough to list one by one, as before
    EXPECT_EQ(list->topLevelItemCount(), 9);
    // With no family to open, the tree drops its expanding arrows and looks like a plain list.
    EXPECT_FALSE(list->rootIsDecorated());
}

TEST_F(Planner, SaysWhatTheNumbersAre) {
    // One triangle, the solid to choose for it, and fragments its details must contain. Other
    // wording around the fragments may change freely.
    struct Case {
        int a, b, c;
        const char* key;
        std::vector<QString> says;
    };
    // The icosahedron's height on a face is twice its inradius, 2 × 0.7558 × 48 = 72.55 mm. The
    // triakis tetrahedron has 4 corners of 3 faces and 4 of 6, which is 36 face corners for 12
    // triangles; its sides 30 and 50 have exactly the Catalan ratio of 3 to 5, hence a difference
    // of 0.00 mm.
    const Case cases[] = {
        {48,
         48,
         48,
         "icosahedron",
         {"各頂点: 5 面", "二面角 48 mm: 138.19°", "高さ (最も安定な面を下に) 72.55 mm", "外接球の半径 45.65 mm"}},
        {30,
         30,
         50,
         "triakis-tetrahedron",
         {"各頂点: 3 面 ×4・6 面 ×4", "30 mm: 129.52°・50 mm: 129.52°", "中心から最も遠い頂点",
          "カタランの立体の比まで 0.00 mm"}},
        {61, 82, 100, "disdyakis-dodecahedron-100-82-61", {"半分の面は鏡像"}},
    };
    for (const Case& c : cases) {
        form.SetSides(c.a, c.b, c.c);
        form.Select(c.key);
        // Stops the test when the key is not in the plan, since the details would then describe
        // some other solid.
        ASSERT_EQ(form.SelectedKey(), c.key);
        for (const QString& s : c.says) EXPECT_TRUE(detail->text().contains(s)) << detail->text().toStdString();
    }
    form.SetSides(48, 48, 48);
    form.Select("icosahedron");
    // All corners of an icosahedron are equally far from its centre, so the text gives a
    // circumradius. The farthest corner is named for solids such as the triakis tetrahedron above,
    // whose corners lie at two distances.
    EXPECT_FALSE(detail->text().contains(QStringLiteral("中心から最も遠い頂点")));
}

TEST_F(Planner, EscClosesArrowsTurnPlusAndMinusZoom) {
    form.SetSides(48, 48, 48);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    view->setFocus();
    const SolidPose before = view->Pose();
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        // Each key is compared with the pose just before it, not with the starting one: Right may
        // undo Left exactly and still has to count as a turn.
        const SolidPose from = view->Pose();
        QTest::keyClick(view, Qt::Key(key));
        EXPECT_NE(view->Pose().R, from.R) << key;
    }
    QTest::keyClick(view, Qt::Key_Plus);
    EXPECT_GT(view->Pose().Zoom, before.Zoom);
    QTest::keyClick(view, Qt::Key_Minus);
    // The first press may merely undo the zooming in; the second has to take the view below where
    // it started.
    QTest::keyClick(view, Qt::Key_Minus);
    EXPECT_LT(view->Pose().Zoom, before.Zoom);
    // Sent to the list rather than to the form, so Escape is shown to close the window from inside
    // a child control.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST(PlannerSettings, KeepsBoundsAndShowAllInItsOwnSection) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("v.ini")).toStdString();
    {
        // The stream is a temporary and is closed at the end of this statement, so the file is
        // complete before the form opens it.
        std::ofstream(file) << "[TMainFm]\nLeft=5\n";
        TPolyhedraFm form(file);
        FindControl<QCheckBox>(&form, QStringLiteral("AllChk"))->setChecked(true);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.SetBounds(120, 80, 700, 500);
        form.close();
    }
    // The first form has been closed and destroyed by now, so whatever it keeps is in the file
    // before it is read here and by the second form.
    const TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("TMainFm", "Left", 0), 5);  // another window's section stays
    EXPECT_EQ(ini.ReadInteger("TPolyhedraFm", "All", 0), 1);
    EXPECT_EQ(ini.ReadInteger("TPolyhedraFm", "Width", 0), 700);
    EXPECT_EQ(ini.ReadInteger("TPolyhedraFm", "Height", 0), 500);
    TPolyhedraFm again(file);
    EXPECT_TRUE(FindControl<QCheckBox>(&again, QStringLiteral("AllChk"))->isChecked());
    EXPECT_EQ(again.Bounds().W, 700);
    EXPECT_EQ(again.Bounds().H, 500);
}

TEST_F(Planner, ListsTheKitsSheetsBesideTheDesignedSheets) {
    form.SetSides(48, 48, 48);
    form.SetFlaps(5, 60);
    form.SetFacesPerSheet(12);
    ASSERT_EQ(list->topLevelItemCount(), 8);
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("キット"));
    QElapsedTimer t;
    t.start();
    // Kits are counted while events run, so wait for the last row, for up to ten seconds. If the
    // wait runs out, the comparison below fails on the ellipsis.
    while (list->topLevelItem(7)->text(3) == QStringLiteral("…") && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // What is saved: with no printer, the command line's page with its 5 mm margin.
    const ExportPage page = KitPageOfPrinter(Printer());
    // The margin is known in advance only without a printer; a machine that has one supplies its
    // own page, and the counts below are then checked against that.
    if (!Printer().HasOutput()) {
        EXPECT_EQ(page.Margins.Left, kFileStandInMarginMm);
        EXPECT_EQ(page.Margins.Bottom, kFileStandInMarginMm);
    }
    for (int i = 0; i < 8; ++i) {
        // Nothing is folded for these sides, so row i is solid i of the plan. The kit is built
        // afresh with the same sides, flaps and page as the form, and its sheet count must match
        // the cell.
        const Kit kit = BuildKit(form.Plan()[size_t(i)], {48, 48, 48, 5, 60}, page);
        EXPECT_EQ(list->topLevelItem(i)->text(3), QString::number(kit.Sheets.size())) << i;
    }
    // A face with its flaps larger than the page: no kit.
    form.SetSides(200, 200, 200);
    form.SetFlaps(15, 60);
    Settle(200);
    // Depends on the printer's paper: a page large enough to take the face would give a kit, so
    // the dash is expected only when the face does not fit.
    if (!FaceFitsArea({200, 200, 200, 15, 60}, page)) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            EXPECT_EQ(list->topLevelItem(i)->text(3), QStringLiteral("—"));
    }
}

TEST_F(Planner, SavesTheChosenSolidsKitAsOneFileASheet) {
    form.SetSides(48, 48, 48);
    form.SetFlaps(5, 60);
    form.Select("icosahedron");
    const std::optional<Kit> kit = form.SelectedKit();
    ASSERT_TRUE(kit.has_value());
    QTemporaryDir dir;
    QString asked;
    std::vector<std::filesystem::path> files;
    // The cutter's DXF beside the SVG: one file a sheet, each with its pieces on CUT.
    for (const auto& [name, format] :
         {std::pair{QStringLiteral("ico.svg"), KitFormat::Svg}, std::pair{QStringLiteral("ico.dxf"), KitFormat::Dxf}}) {
        // Stands in for the file dialog and records the name it was offered. It is set anew in
        // each round because it refers to name, which lasts for one pass of the loop.
        form.AskKitFile = [&](QWidget*, const QString& suggested) {
            asked = suggested;
            return dir.filePath(name);
        };
        FindControl<QPushButton>(&form, QStringLiteral("KitSaveBtn"))->click();
        EXPECT_EQ(asked, QStringLiteral("vorinth-kit-icosahedron.pdf"));
        // KitFiles works out the names from the chosen one, the format and the number of sheets,
        // so the kit taken above must be the one the button saves.
        const auto written = KitFiles(dir.filePath(name).toStdString(), format, kit->Sheets.size());
        for (const auto& f : written) {
            EXPECT_TRUE(std::filesystem::exists(f)) << f;
            files.push_back(f);
        }
        EXPECT_TRUE(detail->text().contains(QStringLiteral("を保存しました"))) << detail->text().toStdString();
        // The guide page beside the SVG's sheets, named with them; a cutter's DXF has none.
        const auto guide = KitGuideFile(dir.filePath(name).toStdString(), format);
        EXPECT_EQ(guide.has_value(), format == KitFormat::Svg);
        if (guide) {
            EXPECT_TRUE(std::filesystem::exists(*guide)) << *guide;
            files.push_back(*guide);
            EXPECT_TRUE(detail->text().contains(QStringLiteral("ico-guide.svg"))) << detail->text().toStdString();
            EXPECT_TRUE(detail->text().contains(QStringLiteral("組み立てガイド付き"))) << detail->text().toStdString();
        }
    }
    // The last name is a DXF sheet, as that round runs second and adds no guide. DXF puts each
    // value on a line of its own, hence the line breaks in the search; AC1015 is the version tag
    // of the AutoCAD 2000 format.
    QFile dxf(QString::fromStdString(files.back().string()));
    ASSERT_TRUE(dxf.open(QIODevice::ReadOnly));
    const QByteArray bytes = dxf.readAll();
    EXPECT_TRUE(bytes.contains("\nAC1015\n") && bytes.contains("\nCUT\n") && bytes.contains("\nLWPOLYLINE\n"));
    // Cancelled: nothing more is written.
    form.AskKitFile = [](QWidget*, const QString&) { return QString(); };
    FindControl<QPushButton>(&form, QStringLiteral("KitSaveBtn"))->click();
    // Counting the whole directory shows that cancelling wrote nothing, and also that the two
    // saves left no files beyond the expected ones.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), static_cast<qsizetype>(files.size()));
}

TEST_F(Planner, ShowsTheKitOnTheSolidWhenAsked) {
    form.SetSides(48, 48, 48);
    form.Select("octahedron");
    auto* show = FindControl<QCheckBox>(&form, QStringLiteral("KitViewChk"));
    // The form is never shown here, so the view is asked for its state instead of being judged by
    // its pixels.
    EXPECT_FALSE(view->ShowsKit());
    show->setChecked(true);
    EXPECT_TRUE(view->ShowsKit());
    // Another solid gets its own kit; unchecked, the plain solid comes back.
    form.Select("icosahedron");
    EXPECT_TRUE(view->ShowsKit());
    Settle(100);
    show->setChecked(false);
    EXPECT_FALSE(view->ShowsKit());
}

TEST_F(Planner, PrintsTheKitOnePageASheet) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kit.pdf"));
    // Sends print jobs to a PDF file. This comes before the kit is taken, so that the kit and the
    // printed pages are laid out for the same paper and margins.
    Printer().SelectFile(pdf);
    form.SetSides(100, 100, 100);
    form.SetFlaps(5, 60);
    form.Select("octahedron");
    const std::optional<Kit> kit = form.SelectedKit();
    ASSERT_TRUE(kit.has_value());
    EXPECT_GE(kit->Sheets.size(), 2u);
    std::vector<std::string> errors;
    TApplication::Instance()->ErrorSink = [&](const QString& m) { errors.push_back(m.toStdString()); };
    FindControl<QPushButton>(&form, QStringLiteral("KitPrintBtn"))->click();
    // Sink and printer are put back before the next assertion, which would leave the test at once
    // and pass both on to later tests.
    TApplication::Instance()->ErrorSink = nullptr;
    Printer().Reset();
    ASSERT_TRUE(errors.empty()) << errors[0];
    FILE* p = ::popen(("pdfinfo '" + pdf.toStdString() + "'").c_str(), "r");
    // popen starts a shell and succeeds even when pdfinfo is not installed; that case shows up
    // below, where no page count is found.
    ASSERT_NE(p, nullptr);
    std::string info;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) info += buf;
    ::pclose(p);
    // The label is 6 characters long, so the number is read from at + 6; stoul skips the blanks
    // before it.
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // Every sheet, then the guide page.
    EXPECT_EQ(std::stoul(info.substr(at + 6)), kit->Sheets.size() + 1) << info;
    // A PDF file keeps the command line's margin, and every label, "1 / N" too, lies inside it whole:
    // the ink of each page stays 5 mm off the paper's edges and comes near them.
    EXPECT_EQ(kit->Area.Margins.Left, kFileStandInMarginMm);
    EXPECT_EQ(kit->Area.Margins.Right, kFileStandInMarginMm);
    const int dpi = 100;
    ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(dpi) + " -gray '" + pdf.toStdString() + "' '" +
                           dir.filePath(QStringLiteral("page")).toStdString() + "'")
                              .c_str()),
              0);
    for (size_t n = 1; n <= kit->Sheets.size() + 1; ++n) {
        // pdftoppm pads page numbers to the width of the page count, so these names hold for
        // documents of up to nine pages.
        const QImage page(dir.filePath(QStringLiteral("page-%1.pgm").arg(n)));
        ASSERT_FALSE(page.isNull()) << n;
        // The box around the ink starts inside out and grows with every pixel darker than
        // mid-grey. A blank page leaves x1 at -1 and x0 at the page width, so its width is
        // negative and the last check of the loop fails.
        int x0 = page.width(), x1 = -1, y0 = page.height(), y1 = -1;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        // At 100 dpi a pixel is 0.254 mm. The checks allow one pixel of rounding: ink may start at
        // column 19, which is 4.83 mm, but not at 18, which is 4.57 mm. On the far sides 1 is
        // added because a pixel's outer edge counts, not its index.
        const double mm = 25.4 / dpi;
        EXPECT_GE(x0 * mm, 5 - mm) << n;
        EXPECT_GE(y0 * mm, 5 - mm) << n;
        EXPECT_LE((x1 + 1) * mm, double(kit->Area.Paper.WidthMm) - 5 + mm) << n;
        EXPECT_LE((y1 + 1) * mm, double(kit->Area.Paper.HeightMm) - 5 + mm) << n;
        EXPECT_GT(x1 - x0, 50 / mm) << n;  // a page with something on it
    }
    // The last page is the guide: the solid's faces tinted by piece, as no plain sheet is.
    const std::string last = std::to_string(kit->Sheets.size() + 1);
    // With -singlefile the output is named guide.png, without a page number. 50 dpi is enough, as
    // only colour is looked for.
    ASSERT_EQ(std::system(("pdftoppm -r 50 -png -f " + last + " -l " + last + " -singlefile '" + pdf.toStdString() +
                           "' '" + dir.filePath(QStringLiteral("guide")).toStdString() + "'")
                              .c_str()),
              0);
    const QImage guide(dir.filePath(QStringLiteral("guide.png")));
    ASSERT_FALSE(guide.isNull());
    // Greys have a saturation of 0 on a scale to 255, so black lines and white paper add nothing.
    // At 50 dpi, 1000 pixels cover about 258 mm², far more than a few stray coloured dots.
    int tinted = 0;
    for (int y = 0; y < guide.height(); ++y)
        for (int x = 0; x < guide.width(); ++x) tinted += QColor(guide.pixel(x, y)).hsvSaturation() > 40;
    EXPECT_GT(tinted, 1000);
}

}  // namespace
}  // namespace vorinth

namespace vorinth {
namespace {

// Picks the check action of that name from the menu the button opens; returns whether it was checked.
bool PickFromKitMenu(QPushButton* button, const char* action) {
    // The emit returns once the menu has closed. PickFromMenu has queued its choice beforehand,
    // and that runs inside the menu's own event loop; a menu opened without blocking would leave
    // the pick undone when the call returns.
    return vorinth::testing::PickFromMenu(action, [&] { emit button->customContextMenuRequested(QPoint(5, 5)); });
}

}  // namespace

// The kit buttons' menu holds the same cut-file choices as the main window's, kept in the same keys;
// a saved kit follows them, with the marks on its page and its pieces laid out beside them.
TEST(PlannerKitChoices, KeptInTheSettingsAndFollowedBySavedKits) {
    QTemporaryDir dir;
    const std::filesystem::path ini = dir.filePath(QStringLiteral("vorinth.ini")).toStdString();
    Printer().SelectPrinter("NoSuchVorinthQueue");
    TPolyhedraFm form(ini);
    auto* save = FindControl<QPushButton>(&form, QStringLiteral("KitSaveBtn"));
    auto* print = FindControl<QPushButton>(&form, QStringLiteral("KitPrintBtn"));
    // The result is the state before the pick, so false here means the entry has just been
    // switched on, as the stored 1 confirms.
    EXPECT_FALSE(PickFromKitMenu(save, "CutOnlyAction"));
    EXPECT_FALSE(PickFromKitMenu(print, "MarksAction"));
    EXPECT_EQ(TIniFile(ini).ReadInteger("Export", "CutOnly", -1), 1);
    EXPECT_EQ(TIniFile(ini).ReadInteger("Export", "Marks", -1), 1);
    // The default of -1 comes back because the key is absent: a choice nobody touched is not
    // written.
    EXPECT_EQ(TIniFile(ini).ReadInteger("Export", "Score", -1), -1);
    // Marks was switched on through the print button and is found on through the save button, so
    // both menus share one state. This pick turns it off, and the next but one turns it on again
    // for the kit below.
    EXPECT_TRUE(PickFromKitMenu(save, "MarksAction"));
    EXPECT_EQ(TIniFile(ini).ReadInteger("Export", "Marks", -1), 0);
    EXPECT_FALSE(PickFromKitMenu(save, "MarksAction"));

    form.SetSides(48, 48, 48);
    form.SetFlaps(5, 60);
    form.Select("icosahedron");
    const std::optional<Kit> kit = form.SelectedKit();
    ASSERT_TRUE(kit.has_value());
    ASSERT_TRUE(kit->Area.Marks.has_value());
    const QString file = dir.filePath(QStringLiteral("ico.svg"));
    form.AskKitFile = [&](QWidget*, const QString&) { return file; };
    save->click();
    const auto files = KitFiles(file.toStdString(), KitFormat::Svg, kit->Sheets.size());
    KitFileOptions options;
    // Written out by hand to match the picks above instead of being read from the form, so the
    // comparison fails if saving ignores the stored choices.
    options.CutFile = CutFileOptions{true, false};
    for (size_t n = 0; n < files.size(); ++n) {
        std::ifstream in(files[n], std::ios::binary);
        const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Compared byte for byte, which is why the file is opened in binary mode. The two searches
        // then check the content itself: the marks are drawn, and the print layer is left out of a
        // cut-only file.
        EXPECT_EQ(svg, WriteKitSvg(*kit, n, nullptr, options));
        EXPECT_NE(svg.find("<g id=\"marks\""), std::string::npos);
        EXPECT_EQ(svg.find("<g id=\"print\""), std::string::npos);
    }
}

}  // namespace vorinth
