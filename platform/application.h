#pragma once
// The application object: idle processing with the Done protocol, message delivery without
// idle processing, and the one error report every handler runs through.
#include <QApplication>
#include <QBasicTimer>
#include <QTranslator>
#include <exception>
#include <functional>
#include <memory>

namespace vorinth {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    static TApplication* Instance();

    // Raised whenever the event queue has run empty, with Done preset to true. Done left false
    // asks for another call at once; true waits for the next event. Never re-entered.
    std::function<void(bool& done)> OnIdle;

    // Delivers every pending event, then returns; no idle processing happens inside. With nothing
    // pending it costs about as much as reading the clock.
    static void ProcessMessages();

    // Full path of the running program.
    static QString ExeName();

    // Shows an error that escaped a handler; the loop goes on. Tests replace the sink.
    void ShowException(const QString& message);
    std::function<void(const QString&)> ErrorSink;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    class DeliveryWatch;
    void ArmIdle();
    std::unique_ptr<DeliveryWatch> watch_;
    std::unique_ptr<QTranslator> qtJapanese_;
    std::unique_ptr<QTranslator> qtGapsJapanese_;
    bool watchTried_ = false;
    void RunIdle();
    QObject idleTarget_;
    QBasicTimer idleTimer_;
    bool idleRunning_ = false;
    bool waitingForEvent_ = false;
    bool idleDeferred_ = false;
    int delivering_ = 0;
};

// Runs a handler; an exception that leaves it goes to the application's error report.
void ReportException(const std::exception_ptr& e);
template <class F>
void Guarded(F&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        ReportException(std::current_exception());
    }
}

}  // namespace vorinth
