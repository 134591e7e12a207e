/*
 * Runs a private cupsd and drives it with the CUPS command line tools. The constructor only points
 * CUPS_SERVER at a socket in the temporary folder; start() writes the configuration, launches the
 * server and polls until lpstat gets an answer, so the queue and print calls belong after it.
 * Those calls go through run(), which gives each command the shared environment and leaves the
 * reason for a failure in m_error. The destructor ends the server before the members, and with
 * them the temporary folder, are destroyed.
 */
#include "PrivateCupsd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <grp.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Used twice in start(): once for the process to launch and again for the server to answer.
constexpr int kStartMs = 20000;
constexpr int kCommandMs = 20000;
const QString kPdfDriver = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

QString cupsdPath()
{
    // The search path is tried first. An ordinary user's path often lacks the sbin folders, hence
    // the second search.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("cupsd"));
    return found.isEmpty()
               ? QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")})
               : found;
}

bool writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// A PostScript document whose pages the filters can count.
QByteArray postScript(int pages)
{
    // The document carries its page count twice, in the header and as one numbered %%Page section
    // per page, and the two must agree. For 2 pages the header says 2 and sections "1 1" and "2 2"
    // follow.
    QByteArray ps = "%!PS-Adobe-3.0\n%%Pages: " + QByteArray::number(pages) + "\n%%EndComments\n";
    for (int p = 1; p <= pages; ++p)
        ps += "%%Page: " + QByteArray::number(p) + ' ' + QByteArray::number(p) +
              "\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (Page " + QByteArray::number(p) +
              ") show showpage\n";
    return ps + "%%EOF\n";
}

}  // namespace

PrivateCupsd::PrivateCupsd(bool logEveryRequest) : m_logEveryRequest(logEveryRequest)
{
    m_env = QProcessEnvironment::systemEnvironment();
    // The same environment goes to the server, to every command in run() and, through
    // environment(), to a test's own clients, so they meet at this socket and not at the machine's
    // print server.
    m_env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
}

PrivateCupsd::~PrivateCupsd()
{
    // The server is asked to end first and killed only if it is still there after 10 seconds.
    // Waiting matters in both cases, since its files lie in the folder that is removed next.
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning) {
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(10000)) {
            m_cupsd->kill();
            m_cupsd->waitForFinished(5000);
        }
    }
}

QString PrivateCupsd::socketPath() const
{
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

qint64 PrivateCupsd::pid() const
{
    return m_cupsd ? m_cupsd->processId() : 0;
}

QString PrivateCupsd::log() const
{
    QString text;
    // A log that does not exist yet is passed over, and the last 6000 bytes of each are kept, so a
    // failure message stays readable.
    for (const char* name : {"log/page_log", "log/error_log"}) {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromLatin1(name) + QStringLiteral(":\n") + QString::fromUtf8(f.readAll().right(6000));
    }
    return text;
}

bool PrivateCupsd::run(const QString& program, const QStringList& args, QString* out)
{
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.start(program, args);
    // A command that hangs is killed and waited for, so it does not outlive the call. The caller's
    // out is left as it was in that case.
    if (!p.waitForFinished(kCommandMs)) {
        p.kill();
        p.waitForFinished(2000);
        m_error = program + QStringLiteral(" did not finish in time");
        return false;
    }
    const QString text = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    // The text is handed over before the exit code is checked, so a caller can read the output of
    // a command that failed.
    if (out)
        *out = text;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + u' ' + args.join(u' ') + QStringLiteral(": ") + text;
        return false;
    }
    return true;
}

bool PrivateCupsd::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Checked before anything is written, so a machine without the packages gets this reason and
    // not a later, less clear one.
    if (!QFileInfo::exists(kPdfDriver) || cupsdPath().isEmpty()) {
        m_error = QStringLiteral("cupsd or the PDF printer's driver is missing (tools/setup.sh installs them)");
        return false;
    }
    const QString root = m_dir.path();
    for (const char* sub : {"conf", "spool", "tmp", "cache", "state", "log"})
        QDir(root).mkdir(QString::fromLatin1(sub));
    // The filters run as the server's user (lp when it runs as root): they must reach the temp folder.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    // Root is the case where the filters run as another user. The tmp folder stays root's but goes
    // to the group lp with write access, mode 0770. On a system without that group the step is
    // left out.
    if (::geteuid() == 0) {
        if (const group* lp = ::getgrnam("lp")) {
            const QString tmp = root + QStringLiteral("/tmp");
            const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                               QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
            if (::chown(QFile::encodeName(tmp).constData(), 0, lp->gr_gid) != 0 || !QFile::setPermissions(tmp, perms)) {
                m_error = QStringLiteral("cannot hand the temp folder to lp");
                return false;
            }
        }
    }
    const QString conf = root + QStringLiteral("/conf/");
    // The two writes are chained, so the second is skipped when the first fails. MaxLogSize 0
    // turns log rotation off, which keeps the whole access log for requestsLogged().
    // PreserveJobHistory lets clients list finished jobs, the privacy lines show them to every
    // user, and the policy asks for no password, so lpadmin works unattended. FileDevice permits
    // the file: address that addQueue() uses.
    const bool written =
        writeFile(conf + QStringLiteral("cupsd.conf"),
                  QStringLiteral("Listen %1\n"
                                 "LogLevel warn\n"
                                 "AccessLogLevel %2\n"
                                 "MaxLogSize 0\n"
                                 "WebInterface No\n"
                                 "Browsing Off\n"
                                 "PreserveJobHistory Yes\n"
                                 "PreserveJobFiles No\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n"
                                 "  JobPrivateAccess all\n  JobPrivateValues none\n"
                                 "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                                 "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                 "</Policy>\n")
                      .arg(socketPath(), m_logEveryRequest ? QStringLiteral("all") : QStringLiteral("actions"))) &&
        writeFile(conf + QStringLiteral("cups-files.conf"),
                  QStringLiteral("ServerRoot %1/conf\n"
                                 "RequestRoot %1/spool\n"
                                 "TempDir %1/tmp\n"
                                 "CacheDir %1/cache\n"
                                 "StateDir %1/state\n"
                                 "ErrorLog %1/log/error_log\n"
                                 "AccessLog %1/log/access_log\n"
                                 "PageLog %1/log/page_log\n"
                                 "Printcap %1/printcap\n"
                                 "FileDevice Yes\n")
                      .arg(root));
    if (!written) {
        m_error = QStringLiteral("cannot write the configuration");
        return false;
    }

    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_cupsd->setProcessEnvironment(m_env);
    // With -f the server stays in the foreground and remains this object's child, so pid() is the
    // server's own and the destructor can end it.
    m_cupsd->start(cupsdPath(),
                   {QStringLiteral("-f"), QStringLiteral("-c"), conf + QStringLiteral("cupsd.conf"), QStringLiteral("-s"),
                    conf + QStringLiteral("cups-files.conf")});
    if (!m_cupsd->waitForStarted(kStartMs)) {
        m_error = QStringLiteral("cupsd did not start");
        return false;
    }
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        if (m_cupsd->state() == QProcess::NotRunning) {
            m_error = QStringLiteral("cupsd ended: ") + log();
            return false;
        }
        QString out;
        // The socket is looked for first, which spares a pointless lpstat while the server is
        // still setting up. The text must say "is running", because lpstat also answers "is not
        // running", which does not contain those words.
        if (QFileInfo::exists(socketPath()) && run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out) &&
            out.contains(QStringLiteral("is running")))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("cupsd did not answer in time: ") + log();
    return false;
}

bool PrivateCupsd::addQueue(const QString& name)
{
    // The place of -E matters: after -p it enables the queue and makes it accept jobs, while
    // before -p it would ask for encryption.
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                          QStringLiteral("file:///dev/null"), QStringLiteral("-P"), kPdfDriver});
}

bool PrivateCupsd::stopQueue(const QString& name)
{
    // Disabling stops the printing but not the accepting, so print() still gets a job id from such
    // a queue.
    return run(QStringLiteral("cupsdisable"), {name});
}

bool PrivateCupsd::startQueue(const QString& name)
{
    return run(QStringLiteral("cupsenable"), {name});
}

int PrivateCupsd::requestsLogged(const QString& operation) const
{
    QFile f(m_dir.filePath(QStringLiteral("log/access_log")));
    // The spaces on both sides make the name match as a whole field, so a longer operation name
    // that contains it is not counted. A log that cannot be opened counts as 0.
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count((u' ' + operation + u' ').toUtf8())) : 0;
}

int PrivateCupsd::print(const QString& queue, int pages, int copies)
{
    // The running number keeps the names apart when the same page count is printed twice:
    // doc1-3p.ps, then doc2-3p.ps.
    const QString file = m_dir.filePath(QStringLiteral("doc%1-%2p.ps").arg(++m_documents).arg(pages));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(postScript(pages)) < 0) {
        m_error = QStringLiteral("cannot write ") + file;
        return 0;
    }
    // Closing writes out what is still buffered; lp would otherwise read an incomplete document.
    f.close();
    QString out;
    if (!run(QStringLiteral("lp"), {QStringLiteral("-d"), queue, QStringLiteral("-n"), QString::number(copies), file}, &out))
        return 0;
    // "request id is <queue>-<id> (1 file(s))"
    const auto match = QRegularExpression(QStringLiteral("-(\\d+) \\(")).match(out);
    // The blank and bracket after the digits pick the id even when the queue's name holds a
    // number: "Office-2-17 (1 file(s))" gives 17, not 2.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

bool PrivateCupsd::jobActive(int jobId)
{
    QString out;
    run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &out);
    // The dash before and the white space after make the id match whole, so job 7 is not found in
    // "PDF-17" or "PDF-71". Job ids are unique across the server, so the queue's name is not
    // needed.
    return out.contains(QRegularExpression(QStringLiteral("-%1\\s").arg(jobId)));
}

}  // namespace testsupport
