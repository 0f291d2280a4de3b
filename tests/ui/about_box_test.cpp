/*
 * Shows the about box for two files, this program with its version record and a text file without
 * one, and checks texts, layout, fonts and closing. Controls are found by object name, so renaming
 * one in the dialog breaks these tests. The layout follows from the width of the product name,
 * which is why positions are computed from the measured labels. The program has its own main
 * because widgets need a QApplication.
 */
#include "ui/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include "tests/support/skip_policy.h"

namespace vorinth {
namespace {

template <typename T>
T* Child(const QWidget& box, const char* name) {
    // A missing control is reported by name and comes back null, so check the result before using
    // it.
    T* w = box.findChild<T*>(QString::fromLatin1(name));
    if (!w) ADD_FAILURE() << "no control " << name;
    return w;
}

QString FileWithoutRecord() {
    // Static, so that the file is written once and outlives the call; QTemporaryFile deletes it
    // when destroyed.
    static QTemporaryFile file;
    if (!file.isOpen()) {
        file.open();
        file.write("not an executable\n");
        // The dialog opens the file by name and would not see bytes still in this object's buffer.
        file.flush();
    }
    return file.fileName();
}

struct Case {
    const char* what;
    // A function, not a path: the table is built before main creates the QApplication that
    // applicationFilePath() needs.
    QString (*file)();
    QString product, version, copyright;
};

const Case kCases[] = {
    {"own record", [] { return QCoreApplication::applicationFilePath(); }, "Vorinth",
     "Version " VORINTH_PROJECT_VERSION, "Copyright (C) 2026 Vorinth"},
    {"no record", FileWithoutRecord, "", "Version ", ""},
};

TEST(TAboutBox, ShowsTheRecordAndSizesItselfToTheProductName) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TAboutBox box(c.file());
        auto* panel = Child<QFrame>(box, "Panel1");
        auto* product = Child<QLabel>(box, "ProductNameLbl");
        auto* version = Child<QLabel>(box, "VersionLbl");
        auto* copyright = Child<QLabel>(box, "CopyrightLbl");
        auto* ok = Child<QPushButton>(box, "OKButton");
        ASSERT_TRUE(panel && product && version && copyright && ok);

        EXPECT_EQ(product->text(), c.product);
        EXPECT_EQ(version->text(), c.version);
        EXPECT_EQ(copyright->text(), c.copyright);
        EXPECT_EQ(product->width(), product->sizeHint().width()) << "auto-sized";
        EXPECT_EQ(version->width(), version->sizeHint().width()) << "auto-sized";

        EXPECT_EQ(panel->width(), product->width() + 20);
        // The panel has a margin of 8 on both sides: a name 200 wide gives a panel of 220 and a
        // box of 236.
        EXPECT_EQ(box.width(), product->width() + 36);
        EXPECT_EQ(box.height(), 185);
        EXPECT_EQ(panel->geometry(), QRect(8, 8, product->width() + 20, 137));
        EXPECT_EQ(product->pos(), QPoint(8, 16));
        // Integer division drops the half: panel 220 and label 75 give 72. A label wider than the
        // panel gets a negative x, as (20 - 60) / 2 = -20.
        EXPECT_EQ(version->pos(), QPoint((panel->width() - version->width()) / 2, 87));
        EXPECT_EQ(copyright->pos(), QPoint((panel->width() - copyright->width()) / 2, 110));
        EXPECT_EQ(ok->geometry(), QRect((box.width() - 64) / 2, 151, 64, 33));
    }
}

TEST(TAboutBox, ShortProductNameMakesTheDialogNarrower) {
    TAboutBox withName(QCoreApplication::applicationFilePath());
    TAboutBox without(FileWithoutRecord());
    // The box is 36 wider than the product label, so this holds the empty label below 257.
    EXPECT_LT(without.width(), 293);
    EXPECT_GT(withName.width(), without.width());
}

TEST(TAboutBox, DesignedLook) {
    TAboutBox box(QCoreApplication::applicationFilePath());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    // family() gives the name asked for, not the font found, so this passes where the font is not
    // installed.
    EXPECT_EQ(box.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    // pixelSize() is -1 for a font sized in points, so the dialog has to set pixels.
    EXPECT_EQ(box.font().pixelSize(), 12);
    const QFont big = Child<QLabel>(box, "ProductNameLbl")->font();
    EXPECT_EQ(big.family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(big.pixelSize(), 48);
    EXPECT_TRUE(big.bold());
    EXPECT_TRUE(big.italic());
    auto* panel = Child<QFrame>(box, "Panel1");
    EXPECT_EQ(panel->frameShape(), QFrame::Panel);
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
    for (const char* name : {"ProductNameLbl", "VersionLbl", "CopyrightLbl"}) {
        EXPECT_EQ(Child<QLabel>(box, name)->parentWidget(), panel) << name;
        EXPECT_TRUE(Child<QLabel>(box, name)->alignment() & Qt::AlignHCenter) << name;
    }
    auto* ok = Child<QPushButton>(box, "OKButton");
    EXPECT_EQ(ok->text(), "OK");
    // A QDialog passes Enter to its default button, which the next test relies on.
    EXPECT_TRUE(ok->isDefault());
}

// OK and Enter both close the modal dialog with "accepted"; a second showing has the same texts.
TEST(TAboutBox, OkButtonAndEnterAccept) {
    TAboutBox box(QCoreApplication::applicationFilePath());
    auto* ok = Child<QPushButton>(box, "OKButton");
    // Should a key or click get lost, reject after a while so the test fails instead of hanging.
    QTimer guard;
    guard.setInterval(5000);
    // The timer repeats and runs on through both showings, so it covers the second exec() too.
    QObject::connect(&guard, &QTimer::timeout, &box, &QDialog::reject);
    guard.start();
    // exec() blocks, so the click is queued first and runs once the dialog's own event loop
    // starts.
    QTimer::singleShot(0, ok, [ok] { ok->click(); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(Child<QLabel>(box, "ProductNameLbl")->text(), "Vorinth");
    EXPECT_EQ(box.width(), Child<QLabel>(box, "ProductNameLbl")->width() + 36);
}

}  // namespace
}  // namespace vorinth

int main(int argc, char** argv) {
    // Comes first so that Qt takes its own options out of argv before GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return vorinth::testing::RunAllTests();
}
