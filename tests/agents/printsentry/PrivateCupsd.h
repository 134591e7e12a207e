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
    PrivateCupsd();
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts it and waits until it answers; false with the reason in error() otherwise.
    bool start();
    bool addQueue(const QString& name);
    // Prints a PostScript document of `pages` pages; the job's id, or 0.
    int print(const QString& queue, int pages, int copies = 1);
    // The job's state as lpstat sees it: true while the server still lists it as not completed.
    bool jobActive(int jobId);

    QProcessEnvironment environment() const { return m_env; }
    QString socketPath() const;
    qint64 pid() const;
    const QString& error() const { return m_error; }
    // The server's own log, for a failure's message.
    QString log() const;

private:
    bool run(const QString& program, const QStringList& args, QString* out = nullptr);

    QTemporaryDir m_dir{QStringLiteral("/tmp/rovu-cupsd-XXXXXX")};  // short: the socket's path must fit
    std::unique_ptr<QProcess> m_cupsd;
    QProcessEnvironment m_env;
    QString m_error;
    int m_documents = 0;
};

}  // namespace testsupport
