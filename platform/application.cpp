#include "platform/application.h"

#include <QMessageBox>
#include <QTimerEvent>

#include "platform/printer.h"

namespace vorinth {

namespace {
TApplication* theApp = nullptr;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    theApp = this;
    ArmIdle();
}

TApplication::~TApplication() {
    idleTimer_.stop();
    ReleasePrinter();
    theApp = nullptr;
}

TApplication* TApplication::Instance() { return theApp; }

void TApplication::ProcessMessages() {
    TApplication* app = Instance();
    if (!app) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Idle processing waits until the delivery is over, whoever asked for it.
    ++app->delivering_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --app->delivering_;
    if (app->delivering_ == 0 && !app->idleRunning_ && app->idleDeferred_) app->ArmIdle();
}

QString TApplication::ExeName() { return QCoreApplication::applicationFilePath(); }

void TApplication::ShowException(const QString& message) {
    if (ErrorSink) {
        ErrorSink(message);
        return;
    }
    QMessageBox::critical(activeWindow(), applicationDisplayName(), message);
}

void TApplication::ArmIdle() {
    waitingForEvent_ = false;
    idleDeferred_ = false;
    // A zero timer fires once every pending event has been handled: the queue is empty.
    if (!idleTimer_.isActive()) idleTimer_.start(0, &idleTarget_);
}

void TApplication::RunIdle() {
    idleTimer_.stop();
    bool done = true;
    idleRunning_ = true;
    if (OnIdle) {
        Guarded([&] { OnIdle(done); });
    }
    idleRunning_ = false;
    if (done)
        waitingForEvent_ = true;
    else
        ArmIdle();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    if (receiver == &idleTarget_ && event->type() == QEvent::Timer &&
        static_cast<QTimerEvent*>(event)->timerId() == idleTimer_.timerId()) {
        idleTimer_.stop();
        if (delivering_ > 0)
            idleDeferred_ = !idleRunning_;  // ProcessMessages runs no idle processing
        else if (!idleRunning_)
            RunIdle();
        return true;
    }
    // Any other event ends the wait: idle runs again once the queue is empty.
    if (waitingForEvent_ && !idleRunning_) {
        if (delivering_ > 0) {
            waitingForEvent_ = false;
            idleDeferred_ = true;
        } else {
            ArmIdle();
        }
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Last line of defence; handlers are guarded themselves.
        ReportException(std::current_exception());
        return false;
    }
}

void ReportException(std::exception_ptr e) {
    QString message;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        message = QString::fromUtf8(ex.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    if (TApplication* app = TApplication::Instance())
        app->ShowException(message);
}

}  // namespace vorinth
