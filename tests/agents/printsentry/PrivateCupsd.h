#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// A print server of the test's own: cupsd with its configuration, spool and socket in a temporary
// folder, queues that print to /dev/null through the PDF printer's driver (whose filters count the
// pages), and the environment (CUPS_SERVER) that sends clients to it. Stopped when destroyed.
class PrivateCupsd {
public:
    // With logEveryRequest the access log names every request (costly at a hundred a second).
    explicit PrivateCupsd(bool logEveryRequest = false);
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts it and waits until it answers; false with the reason in error() otherwise.
    bool start();
    bool addQueue(const QString& name);
    // A stopped queue keeps its jobs pending until it is started again.
    bool stopQueue(const QString& name);
    bool startQueue(const QString& name);
    // How many requests of the operation the access log names (with logEveryRequest).
    int requestsLogged(const QString& operation) const;
    // Prints a PostScript document of `pages` pages; the job's id, or 0.
    int print(const QString& queue, int pages, int copies = 1);
    // The job's state as lpstat sees it: true while the server still lists it as not completed.
    bool jobActive(int jobId);

    QProcessEnvironment environment() const { return m_env; }
    QString socketPath() const;
    qint64 pid() const;
    const QString& error() const { return m_error; }
    // The server's page and error logs, for a failure's message.
    QString log() const;

private:
    bool run(const QString& program, const QStringList& args, QString* out = nullptr);

    QTemporaryDir m_dir{QStringLiteral("/tmp/rovu-cupsd-XXXXXX")};  // short: the socket's path must fit
    std::unique_ptr<QProcess> m_cupsd;
    QProcessEnvironment m_env;
    QString m_error;
    int m_documents = 0;
    bool m_logEveryRequest = false;
};

}  // namespace testsupport
