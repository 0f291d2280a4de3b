#pragma once
// Picks an entry of a context menu as a user does: the menu opens, the entry is made active and
// Return pressed; Escape closes the menu when the entry is missing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>

namespace vorinth::testing {

// Opens the menu with `open` and picks the action of that object name; returns whether it was
// checked before.
inline bool PickFromMenu(const char* action, const std::function<void()>& open) {
    bool wasChecked = false, found = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(action)) {
                found = true;
                wasChecked = a->isChecked();
                menu->setActiveAction(a);
            }
        QTest::keyClick(menu, found ? Qt::Key_Return : Qt::Key_Escape);
    });
    open();
    EXPECT_TRUE(found) << action;
    return wasChecked;
}

// The same on the context menu of the control of that object name in `window`, opened at `at`.
inline bool PickFromContextMenu(QWidget* window, const char* control, const char* action, QPoint at = {10, 10}) {
    QWidget* box = window->findChild<QWidget*>(QLatin1String(control));
    EXPECT_NE(box, nullptr) << control;
    if (!box) return false;
    return PickFromMenu(action, [&] { emit box->customContextMenuRequested(at); });
}

}  // namespace vorinth::testing
