#include <QFont>

#include "app/main_form.h"
#include "platform/application.h"
#include "settings/settings_location.h"

using namespace vorinth;

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("vorinth"));
    TApplication::setApplicationDisplayName(QStringLiteral("Vorinth"));
    // Where the fontconfig aliases are not installed, Qt still finds the Japanese fonts.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));

    TMainFm mainFm(SettingsFilePath());
    mainFm.show();
    return app.exec();
}
