#pragma once

#include <QApplication>
#include <QObject>

#include <exception>
#include <functional>

namespace newsboard {

// The application's exception event: an exception that reaches the message loop from any
// handler goes to the one registered handler instead of ending the program.
class ApplicationEvents : public QObject {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(QObject* sender, const std::exception& e)>;

    explicit ApplicationEvents(QObject* parent = nullptr);
    ~ApplicationEvents() override;

    void setOnException(ExceptionHandler handler) { m_onException = std::move(handler); }

    // Hands the exception to the registered handler; false when there is none.
    static bool dispatch(QObject* sender, const std::exception& e);

private:
    ExceptionHandler m_onException;
};

// An application whose message loop passes escaping exceptions to ApplicationEvents.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace newsboard
