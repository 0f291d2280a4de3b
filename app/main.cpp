#include <QFont>
#include <iostream>

#include "cli/command_line.h"
#include "platform/application.h"
#include "settings/settings_location.h"
#include "ui/about_box.h"
#include "ui/help.h"
#include "ui/image_mk_form.h"
#include "ui/main_form.h"
#include "ui/planner_form.h"
#include "ui/planner_link.h"

using namespace vorinth;

int main(int argc, char** argv) {
    // Before any application object: the command line must run where there is no display.
    if (WantsCommandLine(argc, argv)) return CommandLineMain(argc, argv);
    // Qt would abort, with its own words, where it finds no display.
    if (const auto why = WindowProgramBlocker(argc, argv)) {
        std::cerr << "vorinth: " << *why << "\n";
        return kExitFailed;
    }
    TApplication app(argc, argv);
    // The X11 class names the desktop entry, so desktops group the windows under it. No display name:
    // Qt would append it to every caption.
    TApplication::setApplicationName(QStringLiteral("io.github.vorinth.Vorinth"));
    TApplication::setDesktopFileName(QStringLiteral("io.github.vorinth.Vorinth"));
    // Where the fontconfig aliases are not installed, Qt still finds the Japanese fonts.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));

    // Created in this order; the main window loads its values only when it is first shown, by
    // which time the generator exists to take the triangle.
    const std::filesystem::path settings = SettingsFilePath();
    TMainFm mainFm(settings);
    TAboutBox aboutBox(TApplication::ExeName(), &mainFm);
    TImageMkFm imageMkFm(settings);
    mainFm.SetCompanions(&aboutBox, &imageMkFm);

    TPolyhedraFm planner(settings);
    LinkPlanner(mainFm, imageMkFm, planner);
    THelpFm help;
    for (QWidget* w : std::initializer_list<QWidget*>{&mainFm, &imageMkFm, &planner, &aboutBox}) AddHelp(w);
    for (QWidget* w : std::initializer_list<QWidget*>{&mainFm, &imageMkFm, &planner}) AddHelpKey(w, &help);
    mainFm.show();
    return app.exec();
}
