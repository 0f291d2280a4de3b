// The application's idle event, message delivery and error report.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/application.h"
#include "platform/controls.h"

using namespace vorinth;

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = TApplication::Instance();
        app_->ErrorSink = [this](const QString& m) { errors_.push_back(m.toStdString()); };
    }
    void TearDown() override {
        app_->OnIdle = nullptr;
        app_->ErrorSink = nullptr;
    }
    // Runs the real loop for `ms`; `atEnd` runs in its last event.
    void RunLoop(int ms, const std::function<void()>& atEnd = {}) {
        QTimer::singleShot(ms, app_, [atEnd] {
            if (atEnd) atEnd();
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
    }
    TApplication* app_ = nullptr;
    std::vector<std::string> errors_;
};

TEST_F(ApplicationTest, IdleRunsAgainWhileNotDoneAndWaitsOnceDone) {
    int calls = 0;
    app_->OnIdle = [&](bool& done) {
        ++calls;
        done = calls >= 50;  // 50 calls back to back, then wait for an event
    };
    QTimer::singleShot(0, app_, [] {});  // wake the loop
    int callsAtEnd = -1;
    RunLoop(300, [&] { callsAtEnd = calls; });
    EXPECT_EQ(callsAtEnd, 50);  // once done, nothing but an event calls it again
}

TEST_F(ApplicationTest, IdleIsNotReenteredByMessageDelivery) {
    int depth = 0, maxDepth = 0, calls = 0;
    app_->OnIdle = [&](bool& done) {
        ++depth;
        ++calls;
        maxDepth = std::max(maxDepth, depth);
        QTimer::singleShot(0, app_, [] {});  // something pending for the delivery below
        TApplication::ProcessMessages();
        --depth;
        done = calls >= 20;
    };
    QTimer::singleShot(0, app_, [] {});
    RunLoop(300);
    EXPECT_GE(calls, 20);
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(ApplicationTest, ProcessMessagesRunsNoIdleProcessing) {
    int calls = 0;
    app_->OnIdle = [&](bool& done) {
        ++calls;
        done = true;
    };
    for (int i = 0; i < 20; ++i) {
        QTimer::singleShot(0, app_, [] {});
        TApplication::ProcessMessages();
    }
    EXPECT_EQ(calls, 0);
    // the idle processing that was held back runs once the loop has the queue to itself
    RunLoop(100);
    EXPECT_GE(calls, 1);
}

TEST_F(ApplicationTest, ProcessMessagesDeliversPendingEvents) {
    bool delivered = false;
    QMetaObject::invokeMethod(
        app_, [&] { delivered = true; }, Qt::QueuedConnection);
    TApplication::ProcessMessages();
    EXPECT_TRUE(delivered);
}

// Notes the first paint of the widget it watches.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(bool& seen) : seen_(seen) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) seen_ = true;
        return false;
    }

private:
    bool& seen_;
};

// As the generator does it: inside the idle handler, deliveries between rows of work. Whatever
// arrives meanwhile is delivered by one of the next deliveries, however it came.
TEST_F(ApplicationTest, DeliveriesBetweenRowsMissNothing) {
    QWidget window;  // on X its first paint follows the server's expose
    std::unique_ptr<PaintSeen> paintSeen;
    const struct {
        const char* name;
        // Starts something to deliver; runs inside the idle handler after a few deliveries.
        std::function<void(bool& delivered)> start;
    } cases[] = {
        {"posted from another thread",
         [this](bool& delivered) {
             std::thread([&] {
                 QMetaObject::invokeMethod(
                     app_, [&] { delivered = true; }, Qt::QueuedConnection);
             }).join();
         }},
        {"posted from this thread",
         [this](bool& delivered) {
             QMetaObject::invokeMethod(
                 app_, [&] { delivered = true; }, Qt::QueuedConnection);
         }},
        {"timer started between rows",
         [this](bool& delivered) { QTimer::singleShot(3, app_, [&] { delivered = true; }); }},
        {"first paint of a window shown",
         [&](bool& delivered) {
             paintSeen = std::make_unique<PaintSeen>(delivered);
             window.installEventFilter(paintSeen.get());
             window.resize(120, 80);
             window.show();
         }},
        {"posted by a handler of a delivery",
         [this](bool& delivered) {
             QMetaObject::invokeMethod(
                 app_,
                 [this, &delivered] {
                     QMetaObject::invokeMethod(
                         app_, [&] { delivered = true; }, Qt::QueuedConnection);
                 },
                 Qt::QueuedConnection);
         }},
    };
    for (const auto& c : cases) {
        bool delivered = false, timedOut = false;
        app_->OnIdle = [&](bool& done) {
            for (int row = 0; row < 5; ++row) TApplication::ProcessMessages();
            c.start(delivered);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!delivered && !(timedOut = std::chrono::steady_clock::now() > until))
                TApplication::ProcessMessages();
            done = true;
            QCoreApplication::exit(0);
        };
        QTimer::singleShot(0, app_, [] {});
        QCoreApplication::exec();
        if (paintSeen) window.removeEventFilter(paintSeen.get());  // it points at this case's flag
        EXPECT_TRUE(delivered) << c.name;
        EXPECT_FALSE(timedOut) << c.name;
    }
}

// A timer started before the generation fires in the middle of it, close to its time.
TEST_F(ApplicationTest, TimerDueDuringRowsIsDeliveredOnTime) {
    std::chrono::steady_clock::time_point fired{};
    QTimer::singleShot(30, app_, [&] { fired = std::chrono::steady_clock::now(); });
    const auto started = std::chrono::steady_clock::now();
    app_->OnIdle = [&](bool& done) {
        while (fired == std::chrono::steady_clock::time_point{} &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(2))
            TApplication::ProcessMessages();
        done = true;
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(0, app_, [] {});
    QCoreApplication::exec();
    ASSERT_NE(fired, std::chrono::steady_clock::time_point{});
    EXPECT_LT(fired - started, std::chrono::milliseconds(500));
}

TEST_F(ApplicationTest, ErrorInAHandlerIsReportedAndTheLoopGoesOn) {
    QPushButton button;
    int after = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { Guarded([] { throw std::runtime_error("boom"); }); });
    button.click();
    app_->OnIdle = [&](bool& done) {
        if (after++ == 0) throw std::runtime_error("idle failed");
        done = true;
    };
    QTimer::singleShot(0, app_, [] {});
    QTimer::singleShot(50, app_, [] {});  // a later event wakes idle again after the failure
    RunLoop(200);
    ASSERT_GE(errors_.size(), 2u);
    EXPECT_EQ(errors_[0], "boom");
    EXPECT_EQ(errors_[1], "idle failed");
    EXPECT_GE(after, 2);  // idle ran again after the failure
}

// Qt's own texts come in Japanese whatever the locale the tests run under (C here).
TEST_F(ApplicationTest, QtsOwnDialogsSpeakJapanese) {
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    QColorDialog colors;
    EXPECT_EQ(colors.windowTitle(), QStringLiteral("色を選択"));
}

namespace {

// Whether a user sees w once its tab is picked: nothing on the way up is hidden but a tab's page.
// A CUPS queue's own options, in a scroll area, speak its driver's language, not Qt's.
bool Shown(const QWidget* w, const QWidget& dialog) {
    for (; w && w != &dialog; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<QStackedWidget*>(w->parentWidget())) return false;
        if (qobject_cast<const QScrollArea*>(w)) return false;
    }
    return true;
}

// Every text a user reads in a dialog: captions, labels, buttons, group and tab titles.
QStringList ShownTexts(const QWidget& dialog) {
    QStringList texts{dialog.windowTitle()};
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        if (Shown(l, dialog)) texts << l->text();
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (Shown(b, dialog)) texts << b->text();
    for (const QGroupBox* g : dialog.findChildren<QGroupBox*>())
        if (Shown(g, dialog)) texts << g->title();
    for (const QTabWidget* t : dialog.findChildren<QTabWidget*>())
        if (Shown(t, dialog))
            for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
    return texts;
}

// The texts with an English word in them. Names that stay as they are in Japanese too do not count,
// nor what CUPS says of its queues (their models and places).
QStringList English(const QStringList& texts) {
    QStringList fromCups;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters()) fromCups << p.makeAndModel() << p.location();
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QStringList kept = {QStringLiteral("OK"), QStringLiteral("PDF"), QStringLiteral("mm")};
    QStringList english;
    for (const QString& t : texts) {
        if (fromCups.contains(t)) continue;
        QString rest = t;
        for (const QString& k : kept) rest.remove(QRegularExpression(QStringLiteral("\\b%1\\b").arg(k)));
        if (rest.contains(word)) english << t;
    }
    return english;
}

}  // namespace

// Where Debian's Japanese catalog has gaps, our own catalog fills them: no English in the print
// dialog (with its printer properties, when a printer offers them) or in the file dialog's list.
TEST_F(ApplicationTest, QtsPrintAndFileDialogsShowNoEnglish) {
    QPrinter printer;
    QPrintDialog print(&printer);
    print.setOption(QAbstractPrintDialog::PrintToFile, true);
    print.show();
    QCoreApplication::processEvents();
    for (QPushButton* b : print.findChildren<QPushButton*>())
        if (b->text().endsWith(QStringLiteral(">>"))) b->click();  // the options the dialog starts folded away
    QCoreApplication::processEvents();
    QStringList texts = ShownTexts(print);
    for (const char* shown : {"ページ指定", "両面印刷", "なし", "長辺綴じ", "短辺綴じ"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    auto* properties = print.findChild<QPushButton*>(QStringLiteral("properties"));
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(properties->isEnabled());
    QTimer::singleShot(0, app_, [&texts] {
        if (QWidget* open = QApplication::activeModalWidget()) {
            texts << ShownTexts(*open);
            open->close();
        }
    });
    properties->click();
    EXPECT_TRUE(texts.contains(QStringLiteral("詳細設定")));
    print.hide();
    EXPECT_EQ(English(texts).join(QStringLiteral(" | ")).toStdString(), "");

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFileDialog files(nullptr, QString(), dir.path());
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setViewMode(QFileDialog::Detail);
    files.show();
    auto* list = files.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QModelIndex sub;
    for (int i = 0; i < 200 && !sub.isValid(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        sub = list->model()->index(0, 2, list->rootIndex());
    }
    ASSERT_TRUE(sub.isValid()) << "the folder never showed";
    QStringList shown = ShownTexts(files);
    shown << sub.data().toString();
    for (int c = 0; c < list->model()->columnCount(list->rootIndex()); ++c)
        shown << list->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(sub.data().toString().toStdString(), "フォルダ");
    EXPECT_EQ(English(shown).join(QStringLiteral(" | ")).toStdString(), "");
}

TEST_F(ApplicationTest, ExeNameIsTheFullPathOfTheProgram) {
    const QString exe = TApplication::ExeName();
    EXPECT_TRUE(exe.startsWith('/'));
    EXPECT_TRUE(exe.endsWith("test_app_ui"));
}

}  // namespace
