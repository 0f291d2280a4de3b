// Help where people look: every control of every window explains itself to the eye and to a screen
// reader, and F1 opens the help window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QTextBrowser>
#include <QtTest/QTest>

#include "platform/application.h"
#include "platform/controls.h"
#include "tests/ui/window_test.h"
#include "ui/about_box.h"
#include "ui/help.h"
#include "ui/image_mk_form.h"
#include "ui/main_form.h"
#include "ui/planner_form.h"

using namespace vorinth;

namespace {

class HelpTest : public WindowTest {};

// What a user can point at or tab to; Qt's own parts of a control (a list's scroll bars) have no name.
bool IsControl(const QWidget* w) {
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const TPaintBox*>(w) ||
           qobject_cast<const QTextBrowser*>(w) || w->objectName() == QLatin1String("PolyhedronView") ||
           w->objectName().startsWith(QLatin1String("StatusPanel"));
}

}  // namespace

TEST_F(HelpTest, EveryControlOfEveryWindowHasATooltipAndAnAccessibleName) {
    TMainFm mainFm(ini_);
    TImageMkFm generator(ini_);
    TPolyhedraFm planner;
    TAboutBox about(TApplication::ExeName(), &mainFm);
    THelpFm help;
    int controls = 0;
    const auto windows = std::initializer_list<QWidget*>{&mainFm, &generator, &planner, &about, &help};
    for (QWidget* window : windows) AddHelp(window);  // as the program starts: the about box is the main window's
    for (QWidget* window : windows) {
        for (const QWidget* c : window->findChildren<QWidget*>()) {
            if (!IsControl(c)) continue;
            ++controls;
            const std::string where = window->objectName().toStdString() + "/" + c->objectName().toStdString();
            EXPECT_FALSE(c->toolTip().isEmpty()) << where;
            EXPECT_FALSE(c->accessibleName().isEmpty()) << where;
        }
    }
    EXPECT_GE(controls, 30);  // the windows were searched at all
    // The three side sliders say which side they set; a screen reader tells them apart.
    QStringList names, tips;
    for (int n = 1; n <= 3; ++n) {
        const auto* side = FindControl<TTrackBar>(&mainFm, QStringLiteral("SideLineTb%1").arg(n));
        EXPECT_TRUE(side->toolTip().contains(QStringLiteral("辺 %1").arg(n))) << side->toolTip().toStdString();
        names << side->accessibleName();
        tips << side->toolTip();
    }
    names.removeDuplicates();
    tips.removeDuplicates();
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(tips.size(), 3);
}

TEST_F(HelpTest, F1OpensTheHelpWindowFromEveryWindow) {
    TMainFm mainFm(ini_);
    TImageMkFm generator(ini_);
    THelpFm help;
    AddHelpKey(&mainFm, &help);
    AddHelpKey(&generator, &help);
    for (QWidget* window : std::initializer_list<QWidget*>{&mainFm, &generator}) {
        help.hide();
        window->show();
        window->activateWindow();
        QCoreApplication::processEvents();
        QTest::keyClick(window, Qt::Key_F1);
        EXPECT_TRUE(help.isVisible()) << window->objectName().toStdString();
    }
    const auto* text = Ctl<QTextBrowser>(&help, "HelpText");
    const QString plain = text->toPlainText();
    for (const char* step : {"山折り", "背中合わせ", "キット", "係数１", "解像度", "分割数", "使用色数"})
        EXPECT_TRUE(plain.contains(QString::fromUtf8(step))) << step;
    const QVariant picture = text->document()->resource(QTextDocument::ImageResource, QUrl("help:fold.png"));
    EXPECT_FALSE(picture.value<QImage>().isNull());
}
