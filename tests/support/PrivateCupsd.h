#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// A print server of the test's own: cupsd with its configuration, spool and socket in a temporary
// folder, queues that print to /dev/null through the PDF printer's driver (whose filters count the
// pages), and the environment (CUPS_SERVER) that sends clients to it. Stopped when destroyed.
class PrivateCupsd {
public:
    struct Options {
        bool logEveryRequest = false;      // the access log names every request (costly at a hundred a second)
        bool keepHistory = true;           // false: PreserveJobHistory No, a finished job is forgotten at once
        bool refuseSubscriptions = false;  // event subscriptions need a user nobody is
        QStringList addresses;             // IP addresses listened on besides the socket, at one free port
    };

    // A job as a client sends it over IPP.
    struct Submission {
        QString queue;
        int pages = 1;  // in the document
        int copies = 1;
        int declaredPages = 0;  // the length the client claims (job-impressions), 0 for none
        QString clientName;     // job-originating-host-name, as a server that forwards jobs passes it
        QString address;        // the server's address to send to; empty: its socket
    };

    explicit PrivateCupsd(Options options);
    PrivateCupsd() : PrivateCupsd(Options()) {}
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts it and waits until it answers; false with the reason in error() otherwise.
    bool start();
    // Stops it as a system stop would and starts it again with its queues, jobs and state; with
    // forgetSubscriptions the event subscriptions it keeps across a restart are gone.
    bool restart(bool forgetSubscriptions = false);
    bool addQueue(const QString& name);
    // A stopped queue keeps its jobs pending until it is started again.
    bool stopQueue(const QString& name);
    bool startQueue(const QString& name);
    // How many requests of the operation the access log names (with logEveryRequest).
    int requestsLogged(const QString& operation) const;
    // Prints a PostScript document of `pages` pages; the job's id, or 0.
    int print(const QString& queue, int pages, int copies = 1);
    // Sends the job over IPP; the job's id, or 0.
    int submit(const Submission& job);
    // The job's state as lpstat sees it: true while the server still lists it as not completed.
    bool jobActive(int jobId);
    // The pages page_log holds for the job, every copy.
    int pagesLogged(int jobId) const;

    // An address of this machine's own other than loopback and link-local, or "" when it has none.
    static QString globalIPv6Address();

    QProcessEnvironment environment() const { return m_env; }
    QString socketPath() const;
    int port() const { return m_port; }
    qint64 pid() const;
    const QString& error() const { return m_error; }
    // The server's page and error logs, for a failure's message.
    QString log() const;

private:
    bool run(const QString& program, const QStringList& args, QString* out = nullptr);
    bool writeConfiguration();
    bool launch();
    void stop();

    QTemporaryDir m_dir{QStringLiteral("/tmp/rovu-cupsd-XXXXXX")};  // short: the socket's path must fit
    Options m_options;
    std::unique_ptr<QProcess> m_cupsd;
    QProcessEnvironment m_env;
    QString m_error;
    int m_documents = 0;
    int m_port = 0;
};

}  // namespace testsupport
