#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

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
        int maxEvents = 0;                 // events kept per subscription (MaxEvents); 0: the server's own
        int maxSubscriptions = 0;          // subscriptions the server allows at once (MaxSubscriptions); 0: its own
        int maxLeaseSeconds = 0;           // the longest lease it grants (MaxLeaseDuration); 0: its own
        bool refuseNotifications = false;  // subscriptions are made but their events are read only by a user nobody is
        bool keepJobFiles = false;         // a finished job's document is kept, so that it can be printed again
        QStringList refusedOperations = {};  // IPP operations only a user nobody is may ask for
        bool hideConfiguration = false;      // its cupsd.conf is served only to a user nobody is
        int oldPageLogLines = 0;             // page_log begins with the records of as many jobs of an earlier run
    };

    // A job as a client sends it over IPP.
    struct Submission {
        QString queue;
        int pages = 1;  // in the document
        int copies = 1;
        int declaredPages = 0;  // the length the client claims (job-impressions), 0 for none
        QString clientName;     // job-originating-host-name, as a server that forwards jobs passes it
        QString address;        // the server's address to send to; empty: its socket
        bool hold = false;      // held until released (job-hold-until indefinite)
    };
    // The free text a client may send with a job as it likes.
    struct JobText {
        QString user;      // requesting-user-name; empty: the current user
        QString billing;   // job-billing, none when empty
        QString jobName;   // empty: the document's file name
        QString billedAs;  // the client the test expects the job counted under; empty: the one it names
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
    // Kills it (SIGKILL, so that what it had not yet saved is lost) and starts it again.
    bool crash();
    bool addQueue(const QString& name);
    // Deletes the queue (lpadmin -x), with the jobs it holds.
    bool deleteQueue(const QString& name);
    // A stopped queue keeps its jobs pending until it is started again.
    bool stopQueue(const QString& name);
    bool startQueue(const QString& name);
    // How many requests of the operation the access log names (with logEveryRequest).
    int requestsLogged(const QString& operation) const;
    // How many requests of the operation the access log names after its first request of `first`.
    int requestsLoggedAfter(const QString& first, const QString& operation) const;
    // Prints a PostScript document of `pages` pages; the job's id, or 0.
    int print(const QString& queue, int pages, int copies = 1);
    // Sends the job over IPP; the job's id, or 0.
    int submit(const Submission& job, const JobText& text = JobText());
    // The job's state as lpstat sees it: true while the server still lists it as not completed.
    bool jobActive(int jobId);
    // Prints a finished job again (lp -i N -H restart).
    bool reprint(int jobId);
    // Cancels a job (cancel N).
    bool cancel(int jobId);
    // Lets a held job print (lp -i N -H resume).
    bool release(int jobId);
    // Makes a subscription of a user of its own (to use up MaxSubscriptions); its id, or 0.
    int subscribe();
    // The pages page_log holds for the job, every copy.
    int pagesLogged(int jobId) const;
    // The pages page_log holds for each job the test sent, every copy, under the client the test
    // sent it from (or said it is to be counted under), each job once: a job printed again is logged
    // with its whole count so far, and a job id used again after a crash is another job.
    std::map<QString, int> pagesPerClient() const;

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
    bool writeOldPageLog();
    bool launch();
    void stop();

    QTemporaryDir m_dir{QStringLiteral("/tmp/rovu-cupsd-XXXXXX")};  // short: the socket's path must fit
    Options m_options;
    std::unique_ptr<QProcess> m_cupsd;
    QProcessEnvironment m_env;
    QString m_error;
    int m_documents = 0;
    int m_port = 0;
    std::vector<qint64> m_launchedAt;  // page_log's size at each start: a crash starts a new count of ids
    std::map<std::pair<std::size_t, int>, QString> m_sent;  // per run and job id, its client
};

}  // namespace testsupport
