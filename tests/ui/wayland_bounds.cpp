// Test helper for wayland_test.sh: the main window on a Wayland compositor, opened and closed three
// times from one settings file. There a client cannot place its windows, so the outer size must come
// back as stored and the stored place must be written back untouched.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "platform/application.h"
#include "settings/ini_file.h"
#include "ui/main_form.h"

using namespace vorinth;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wayland_bounds SETTINGS_FILE\n");
        return 2;
    }
    TApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        std::fprintf(stderr, "not on Wayland but on %s\n", qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    const std::filesystem::path ini = argv[1];
    const IntRect stored{150, 90, 700, 600};
    for (int round = 1; round <= 3; ++round) {
        TMainFm fm(ini);
        fm.show();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000) app.processEvents();  // the compositor configures, the frame is known
        const IntRect b = fm.Bounds();
        if (b.W != stored.W || b.H != stored.H) {
            std::fprintf(stderr, "round %d: outer size %dx%d, stored %dx%d\n", round, b.W, b.H, stored.W, stored.H);
            return 1;
        }
        if (!fm.close()) return 1;
        const TIniFile file(ini);
        const IntRect saved{file.ReadInteger("TMainFm", "Left", -1), file.ReadInteger("TMainFm", "Top", -1),
                            file.ReadInteger("TMainFm", "Width", -1), file.ReadInteger("TMainFm", "Height", -1)};
        if (!(saved == stored)) {
            std::fprintf(stderr, "round %d: stored as %d,%d %dx%d\n", round, saved.X, saved.Y, saved.W, saved.H);
            return 1;
        }
    }
    std::printf("outer size kept and place written back over three rounds on %s\n",
                qPrintable(QGuiApplication::platformName()));
    return 0;
}
