#include "platform/application.h"

#include <glib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "platform/printer.h"

static bool operator==(const GPollFD& a, const GPollFD& b) { return a.fd == b.fd && a.events == b.events; }

namespace vorinth {

namespace {
TApplication* theApp = nullptr;
}

// Whether the event loop may have something to deliver, for the price of an atomic read and at
// most a clock read, so that the automaton can offer delivery before every row at no real cost.
// A thread sleeps in poll() on the loop's own file descriptors (among them the wake-up that every
// posted event and every window system event sets off), and the loop's last look gave the time
// its next timer is due. After each delivery the loop is looked at again. When unsure it says yes.
class TApplication::DeliveryWatch {
public:
    // Null unless the loop is glib's main context, the only one it knows how to look into.
    static std::unique_ptr<DeliveryWatch> Create() {
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        if (!d || !d->inherits("QEventDispatcherGlib")) return nullptr;
        const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) return nullptr;
        return std::unique_ptr<DeliveryWatch>(new DeliveryWatch(wake));
    }

    ~DeliveryWatch() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        Interrupt();
        changed_.notify_one();
        thread_.join();
        close(wake_);
    }

    // The application's own zero timer is waiting: the next call has something to deliver.
    void DueNow() { deadline_ = 0; }

    // Code that ran outside a delivery may have posted, started timers or opened sockets.
    void MarkStale() { ready_.store(true, std::memory_order_relaxed); }

    bool MaybePending() const {
        return ready_.load(std::memory_order_acquire) || (deadline_ != kNever && Now() >= deadline_);
    }

    // After a delivery: what the loop waits on now, and when its next timer is due.
    void Rearm() {
        GMainContext* context = g_main_context_default();
        if (!g_main_context_acquire(context)) {
            ready_.store(true, std::memory_order_release);
            return;
        }
        gint priority = 0, timeout = -1;
        const bool due = g_main_context_prepare(context, &priority);
        std::vector<GPollFD> fds(8);
        for (;;) {
            const gint n = g_main_context_query(context, priority, &timeout, fds.data(), static_cast<gint>(fds.size()));
            const bool fits = n <= static_cast<gint>(fds.size());
            fds.resize(n);
            if (fits) break;
        }
        g_main_context_release(context);
        if (due || timeout == 0) {
            deadline_ = 0;  // something is ready now: the next call delivers without asking
            return;
        }
        // Timers started between deliveries by the calling code itself would not be in the look
        // taken here, so it is taken again now and then.
        const int64_t now = Now();
        deadline_ = std::min(now + kLookAgain, timeout < 0 ? kNever : now + int64_t{timeout} * 1000);
        // The watcher keeps watching while nothing it watches has stirred and the set is the same.
        if (!ready_.load(std::memory_order_acquire) && fds == watched_) return;
        watched_ = fds;
        {
            std::lock_guard lock(mutex_);
            fds_ = std::move(fds);
            armed_ = true;
            ready_.store(false, std::memory_order_release);
        }
        Interrupt();
        changed_.notify_one();
    }

private:
    static constexpr int64_t kNever = INT64_MAX;
    static constexpr int64_t kLookAgain = 1000;              // microseconds
    static int64_t Now() { return g_get_monotonic_time(); }  // microseconds

    explicit DeliveryWatch(int wake) : wake_(wake) {
        thread_ = std::thread([this] { Run(); });
    }

    void Interrupt() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
    }

    void Run() {
        std::vector<pollfd> polled;
        bool watching = false;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (!watching) changed_.wait(lock, [this] { return armed_ || quit_; });
                if (quit_) return;
                if (armed_) {
                    polled.assign(1, pollfd{wake_, POLLIN, 0});
                    for (const GPollFD& f : fds_) polled.push_back(pollfd{f.fd, static_cast<short>(f.events), 0});
                    armed_ = false;
                    watching = true;
                }
            }
            if (poll(polled.data(), polled.size(), -1) < 0) continue;  // interrupted by a signal
            if (polled[0].revents) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = read(wake_, &count, sizeof count);
            }
            for (size_t i = 1; i < polled.size(); ++i)
                if (polled[i].revents) {
                    ready_.store(true, std::memory_order_release);
                    watching = false;  // until the next delivery has looked again
                    break;
                }
        }
    }

    const int wake_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<GPollFD> fds_;  // under mutex_
    bool armed_ = false;        // under mutex_
    bool quit_ = false;         // under mutex_
    std::atomic<bool> ready_{true};
    int64_t deadline_ = 0;          // the main thread's alone
    std::vector<GPollFD> watched_;  // the main thread's copy of the last set handed over
};

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    theApp = this;
    // The windows speak Japanese whatever the system's locale, so Qt's own dialogs and buttons do too.
    qtJapanese_ = std::make_unique<QTranslator>();
    if (qtJapanese_->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtJapanese_.get());
    // Installed last, so it is asked first: the few texts Debian's catalog leaves in English.
    qtGapsJapanese_ = std::make_unique<QTranslator>();
    if (qtGapsJapanese_->load(QStringLiteral(":/translations/qt_gaps_ja.qm"))) installTranslator(qtGapsJapanese_.get());
    ArmIdle();
}

TApplication::~TApplication() {
    watch_.reset();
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
    if (!app->watchTried_) {
        app->watchTried_ = true;
        app->watch_ = DeliveryWatch::Create();
    }
    if (app->watch_ && !app->watch_->MaybePending()) return;
    // Idle processing waits until the delivery is over, whoever asked for it.
    ++app->delivering_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --app->delivering_;
    if (app->delivering_ == 0 && !app->idleRunning_ && app->idleDeferred_) app->ArmIdle();
    if (app->watch_ && app->delivering_ == 0) {
        if (app->idleTimer_.isActive())
            app->watch_->DueNow();  // outside idle processing the loop is never empty; no need to look
        else app->watch_->Rearm();
    }
}

QString TApplication::ExeName() { return QCoreApplication::applicationFilePath(); }

void TApplication::ShowException(const QString& message) {
    if (ErrorSink) {
        ErrorSink(message);
        return;
    }
    // The program's name, not the desktop entry's id the application name holds.
    QMessageBox::critical(activeWindow(), QStringLiteral("Vorinth"), message);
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
    if (done) waitingForEvent_ = true;
    else ArmIdle();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    if (watch_ && delivering_ == 0) watch_->MarkStale();
    if (receiver == &idleTarget_ && event->type() == QEvent::Timer &&
        static_cast<QTimerEvent*>(event)->timerId() == idleTimer_.timerId()) {
        idleTimer_.stop();
        if (delivering_ > 0) idleDeferred_ = !idleRunning_;  // ProcessMessages runs no idle processing
        else if (!idleRunning_) RunIdle();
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

void ReportException(const std::exception_ptr& e) {
    QString message;
    try {
        std::rethrow_exception(e);
    } catch (const FileWriteError& ex) {
        message = QString::fromStdString(ex.JapaneseMessage());
    } catch (const std::exception& ex) {
        message = QString::fromUtf8(ex.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    if (TApplication* app = TApplication::Instance()) app->ShowException(message);
}

}  // namespace vorinth
