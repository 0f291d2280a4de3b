#pragma once
// Help where people look: short tooltips and accessible names on every control of every window,
// and the help window F1 opens (triangle to finished solid, and what the generator's controls do).
#include <QWidget>

class QTextBrowser;

namespace vorinth {

// Gives the controls of a window (main, generator, planner, about box: found by their names) their
// tooltips, accessible names and descriptions. Controls it does not know keep what they have.
void AddHelp(QWidget* window);

// The help window: one of its own, not modal, so it can stay open beside the work.
class THelpFm : public QWidget {
    Q_OBJECT
public:
    explicit THelpFm(QWidget* parent = nullptr);
    void ShowHelp();

private:
    QTextBrowser* Text;
};

// F1 in `window` shows the help window.
void AddHelpKey(QWidget* window, THelpFm* help);

}  // namespace vorinth
