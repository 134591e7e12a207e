/*
 * Runs a CUPS server of the test's own in a temporary folder and drives it with the command line
 * tools and with IPP requests. start() writes the configuration and launches the server; restart()
 * and crash() end it and launch it again on the same files. Each launch notes how long page_log is
 * at that moment, and print() and submit() file a job under the current launch and its id.
 * pagesPerClient() joins the two to credit logged pages to the client a job came from. When a
 * launch or a command fails, m_error tells why.
 */
#include "support/PrivateCupsd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <grp.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

// launch() allows this time twice: once for the process to start and once more for the server to
// answer.
constexpr int kStartMs = 20000;
constexpr int kCommandMs = 20000;
const QString kPdfDriver = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

// An ordinary user's PATH often leaves out the sbin folders, so they are searched when PATH has no
// cupsd. The result is empty when neither has it, which writeConfiguration() turns into an error.
QString cupsdPath()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("cupsd"));
    return found.isEmpty()
               ? QStandardPaths::findExecutable(QStringLiteral("cupsd"),
                                                {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")})
               : found;
}

bool writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// A TCP port nothing listens on now.
int freePort()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The zeroed port asks the system to choose one, and getsockname() reads the choice back. The
    // socket is closed again so that the server can bind the port; 0 means that none was found.
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_any;
    socklen_t size = sizeof sa;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &size) == 0)
        port = ntohs(sa.sin6_port);
    ::close(fd);
    return port;
}

// A PostScript document whose pages the filters can count.
QByteArray postScript(int pages)
{
    // The header's count and the loop must agree: for 2 pages it says "%%Pages: 2" and two pages
    // follow, each ended by its own showpage.
    QByteArray ps = "%!PS-Adobe-3.0\n%%Pages: " + QByteArray::number(pages) + "\n%%EndComments\n";
    for (int p = 1; p <= pages; ++p)
        ps += "%%Page: " + QByteArray::number(p) + ' ' + QByteArray::number(p) +
              "\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (Page " + QByteArray::number(p) +
              ") show showpage\n";
    return ps + "%%EOF\n";
}

}  // namespace

PrivateCupsd::PrivateCupsd(Options options) : m_options(std::move(options))
{
    m_env = QProcessEnvironment::systemEnvironment();
    // The command line tools started by run() take their server from this variable, so they reach
    // this server and not the machine's own.
    m_env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
}

PrivateCupsd::~PrivateCupsd()
{
    // The destructor's body runs before the members go, so the server ends while its folder still
    // exists.
    stop();
}

// Asks the server to end and kills it if it has not done so within 10 seconds. It does nothing
// when no server runs, so it may be called repeatedly.
void PrivateCupsd::stop()
{
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning) {
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(10000)) {
            m_cupsd->kill();
            m_cupsd->waitForFinished(5000);
        }
    }
}

// Returns the first address that is neither loopback, link-local nor a mapped IPv4 one, or an
// empty string when the machine has none. A link-local address would need an interface name beside
// it to be reached.
QString PrivateCupsd::globalIPv6Address()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return QString();
    QString found;
    for (ifaddrs* a = list; a && found.isEmpty(); a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, which must be tested before its
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET6)
            continue;
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&ip) || IN6_IS_ADDR_LINKLOCAL(&ip) || IN6_IS_ADDR_V4MAPPED(&ip))
            continue;
        char text[INET6_ADDRSTRLEN];
        if (::inet_ntop(AF_INET6, &ip, text, sizeof text))
            found = QString::fromLatin1(text);
    }
    ::freeifaddrs(list);
    return found;
}

QString PrivateCupsd::socketPath() const
{
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

qint64 PrivateCupsd::pid() const
{
    // Also 0 when the process has ended, since QProcess then has no id to give.
    return m_cupsd ? m_cupsd->processId() : 0;
}

// Joins the last 6000 bytes of each log under its name, skipping one that cannot be opened.
// launch() adds this to its errors, as the folder with the logs does not outlive the test.
QString PrivateCupsd::log() const
{
    QString text;
    for (const char* name : {"log/page_log", "log/error_log"}) {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromLatin1(name) + QStringLiteral(":\n") + QString::fromUtf8(f.readAll().right(6000));
    }
    return text;
}

// Runs one tool to its end and succeeds only on a normal exit with code 0. Otherwise m_error gets
// the command with what it printed.
bool PrivateCupsd::run(const QString& program, const QStringList& args, QString* out)
{
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.start(program, args);
    if (!p.waitForFinished(kCommandMs)) {
        p.kill();
        p.waitForFinished(2000);
        m_error = program + QStringLiteral(" did not finish in time");
        return false;
    }
    const QString text = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    // Handed over before the exit code is checked, so a caller can read the output of a tool that
    // failed. After a timeout it is left untouched.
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
    return writeConfiguration() && launch();
}

// Launches again with the configuration and port of start(), so clients find the server at the
// same addresses.
bool PrivateCupsd::restart(bool forgetSubscriptions)
{
    stop();
    // Removed while no server runs: a running one holds its subscriptions in memory and could
    // write the file again.
    if (forgetSubscriptions)
        QFile::remove(m_dir.filePath(QStringLiteral("conf/subscriptions.conf")));
    return launch();
}

// Prepares all that launch() needs: the folders, their permissions, both configuration files and,
// if asked for, an old page_log. Missing programs are reported first, before anything is written.
bool PrivateCupsd::writeConfiguration()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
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
    // Only root can give the folder to another group. The group gets write access because filters
    // running as lp create their temporary files there; where no lp group exists, the folder stays
    // as it is.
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
    // The socket is served with any options. Network addresses are added on request and share one
    // port, which submit() uses for each of them. An IPv6 address needs brackets to keep its
    // colons apart from the port: "::1" with port 40000 gives "Listen [::1]:40000".
    QString listen = QStringLiteral("Listen %1\n").arg(socketPath());
    if (!m_options.addresses.isEmpty()) {
        m_port = freePort();
        for (const QString& address : std::as_const(m_options.addresses))
            listen +=
                QStringLiteral("Listen %1:%2\n").arg(address.contains(u':') ? u'[' + address + u']' : address).arg(m_port);
    }
    // A rule for subscriptions that no one who asks can meet.
    const QString subscriptions = m_options.refuseSubscriptions
                                      ? QStringLiteral("  <Limit Create-Printer-Subscriptions Create-Job-Subscriptions>\n"
                                                       "    AuthType Basic\n    Require user rovu-nobody\n"
                                                       "    Order deny,allow\n  </Limit>\n")
                                      : QString();
    // A limit of 0 or less writes no line, which leaves the server's own default in force.
    QString limits;
    if (m_options.maxEvents > 0)
        limits += QStringLiteral("MaxEvents %1\n").arg(m_options.maxEvents);
    if (m_options.maxSubscriptions > 0)
        limits += QStringLiteral("MaxSubscriptions %1\n").arg(m_options.maxSubscriptions);
    if (m_options.maxLeaseSeconds > 0)
        limits += QStringLiteral("MaxLeaseDuration %1\n").arg(m_options.maxLeaseSeconds);
    // The refused operations share one Limit block that demands a user the tests do not log in as.
    // Without any, the whole block is left out, since a Limit must name at least one operation.
    QStringList refused = m_options.refusedOperations;
    if (m_options.refuseNotifications)
        refused << QStringLiteral("Get-Notifications");
    const QString notifications = refused.isEmpty() ? QString()
                                                    : QStringLiteral("  <Limit %1>\n"
                                                                     "    AuthType Basic\n    Require user rovu-nobody\n"
                                                                     "    Order deny,allow\n  </Limit>\n")
                                                          .arg(refused.join(u' '));
    const QString hidden = m_options.hideConfiguration
                               ? QStringLiteral("<Location /admin/conf>\n  AuthType Basic\n  Require user rovu-nobody\n"
                                                "  Order allow,deny\n  Allow all\n</Location>\n")
                               : QString();
    const QString conf = root + QStringLiteral("/conf/");
    // The numbered places are filled by number, not by where they stand: %3 takes the
    // subscriptions rule and %5 the refused operations, both ahead of the open "Limit All", while
    // %6 takes the location block before the policy. MaxLogSize 0 turns log rotation off, without
    // which the byte positions kept in m_launchedAt and the counts taken from whole logs would no
    // longer fit. FileDevice Yes permits the file: device that addQueue() uses.
    const bool written =
        writeFile(conf + QStringLiteral("cupsd.conf"),
                  listen + limits +
                      QStringLiteral("LogLevel warn\n"
                                     "AccessLogLevel %1\n"
                                     "MaxLogSize 0\n"
                                     "WebInterface No\n"
                                     "Browsing Off\n"
                                     "PreserveJobHistory %2\n"
                                     "PreserveJobFiles %4\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "%6"
                                     "<Policy default>\n"
                                     "  JobPrivateAccess all\n  JobPrivateValues none\n"
                                     "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                                     "%3%5"
                                     "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                     "</Policy>\n")
                          .arg(m_options.logEveryRequest ? QStringLiteral("all") : QStringLiteral("actions"),
                               m_options.keepHistory ? QStringLiteral("Yes") : QStringLiteral("No"), subscriptions,
                               m_options.keepJobFiles ? QStringLiteral("Yes") : QStringLiteral("No"), notifications,
                               hidden)) &&
        writeFile(conf + QStringLiteral("cups-files.conf"), QStringLiteral("ServerRoot %1/conf\n"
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
    // Comes last because it needs the log folder, and before the first launch() so that these
    // lines lie ahead of the first noted position.
    return writeOldPageLog();
}

// Fills page_log with lines of an earlier time. pagesPerClient() leaves them out, because they
// come before the first launch and belong to no job sent here.
bool PrivateCupsd::writeOldPageLog()
{
    if (m_options.oldPageLogLines <= 0)
        return true;
    QFile f(m_dir.filePath(QStringLiteral("log/page_log")));
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write page_log");
        return false;
    }
    // Ids from 1, as the new run will hand them out again, from a client the test never uses.
    QByteArray chunk;
    for (int id = 1; id <= m_options.oldPageLogLines; ++id) {
        chunk += "Office root " + QByteArray::number(id) +
                 " [01/Jan/2026:10:00:00 +0000] total 7 - PC-Old /tmp/rovu-cupsd-old/doc" + QByteArray::number(id) +
                 ".ps na_letter_8.5x11in one-sided\n";
        // Written in pieces of about 1 MiB to keep memory small for long logs. The last id forces
        // out the remainder, so 3 lines are written in one piece although they are far below that
        // size.
        if (chunk.size() > (1 << 20) || id == m_options.oldPageLogLines) {
            if (f.write(chunk) != chunk.size()) {
                m_error = QStringLiteral("cannot write page_log");
                return false;
            }
            chunk.clear();
        }
    }
    return true;
}

// Kills the server without letting it save or tidy up, unlike restart(), and launches it on
// whatever files are left.
bool PrivateCupsd::crash()
{
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning) {
        m_cupsd->kill();
        m_cupsd->waitForFinished(5000);
    }
    return launch();
}

bool PrivateCupsd::launch()
{
    // Must come before the process starts: what the log gains from here on belongs to the new run.
    // The list's length then serves as the run's number, starting at 1, in the keys of m_sent. A
    // log that does not exist yet counts as size 0.
    m_launchedAt.push_back(QFileInfo(m_dir.filePath(QStringLiteral("log/page_log"))).size());
    const QString conf = m_dir.path() + QStringLiteral("/conf/");
    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_cupsd->setProcessEnvironment(m_env);
    // With -f the server stays in the foreground. If it went to the background, QProcess would
    // lose it, and pid(), stop() and crash() would not act on the real server.
    m_cupsd->start(cupsdPath(), {QStringLiteral("-f"), QStringLiteral("-c"), conf + QStringLiteral("cupsd.conf"),
                                 QStringLiteral("-s"), conf + QStringLiteral("cups-files.conf")});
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
        // A killed server can leave its socket file behind, so the file alone proves nothing. The
        // server must also answer lpstat, and until it does the loop tries again after a short
        // pause.
        if (QFileInfo::exists(socketPath()) && run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out) &&
            out.contains(QStringLiteral("is running")))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("cupsd did not answer in time: ") + log();
    return false;
}

// The queue sends its output to /dev/null, so jobs pass through the filters and no paper is
// needed. The -E after -p enables the queue and lets it accept jobs.
bool PrivateCupsd::addQueue(const QString& name)
{
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                           QStringLiteral("file:///dev/null"), QStringLiteral("-P"), kPdfDriver});
}

bool PrivateCupsd::deleteQueue(const QString& name)
{
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

// The queue goes on accepting jobs, which wait until startQueue().
bool PrivateCupsd::stopQueue(const QString& name)
{
    return run(QStringLiteral("cupsdisable"), {name});
}

bool PrivateCupsd::startQueue(const QString& name)
{
    return run(QStringLiteral("cupsenable"), {name});
}

// The blanks around the name keep a longer one from matching: "Get-Jobs" is not found in
// "Get-Jobs-Extra". Requests that merely read are in the log only if logEveryRequest is set.
int PrivateCupsd::requestsLogged(const QString& operation) const
{
    QFile f(m_dir.filePath(QStringLiteral("log/access_log")));
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count((u' ' + operation + u' ').toUtf8())) : 0;
}

int PrivateCupsd::requestsLoggedAfter(const QString& first, const QString& operation) const
{
    QFile f(m_dir.filePath(QStringLiteral("log/access_log")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray log = f.readAll();
    // The count starts at the first entry of `first` and includes it. With the same name for both
    // and a log of A, B, A, asking for A gives 2. If `first` was never logged, the answer is 0.
    const qsizetype at = log.indexOf((u' ' + first + u' ').toUtf8());
    return at < 0 ? 0 : int(log.mid(at).count((u' ' + operation + u' ').toUtf8()));
}

// Sends a document through lp and the socket, and returns the job's id, or 0 on failure. The
// running number gives each document a file name of its own.
int PrivateCupsd::print(const QString& queue, int pages, int copies)
{
    const QString file = m_dir.filePath(QStringLiteral("doc%1-%2p.ps").arg(++m_documents).arg(pages));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(postScript(pages)) < 0) {
        m_error = QStringLiteral("cannot write ") + file;
        return 0;
    }
    f.close();
    QString out;
    if (!run(QStringLiteral("lp"), {QStringLiteral("-d"), queue, QStringLiteral("-n"), QString::number(copies), file},
             &out))
        return 0;
    // "request id is <queue>-<id> (1 file(s))"
    const auto match = QRegularExpression(QStringLiteral("-(\\d+) \\(")).match(out);
    // For "request id is Office-2-12 (1 file(s))" this takes 12: the "-2" is passed over because
    // no blank and bracket follow it.
    const int id = match.hasMatch() ? match.captured(1).toInt() : 0;
    // Filed under run and id together, since a later run may hand out the same id again.
    if (id > 0)
        m_sent[{m_launchedAt.size(), id}] = QStringLiteral("localhost");  // the server's name for its socket's clients
    return id;
}

// Builds the print request itself, which lets a test choose the address, the user, the texts and
// the client name that print() leaves to lp. It returns the job's id, or 0 when the server cannot
// be reached or refuses.
int PrivateCupsd::submit(const Submission& job, const JobText& text)
{
    const QString file = m_dir.filePath(QStringLiteral("doc%1-%2p.ps").arg(++m_documents).arg(job.pages));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(postScript(job.pages)) < 0) {
        m_error = QStringLiteral("cannot write ") + file;
        return 0;
    }
    f.close();
    // A host that begins with a slash is taken as a local socket, and then the port does not
    // matter.
    const QByteArray host = (job.address.isEmpty() ? socketPath() : job.address).toUtf8();
    http_t* http =
        httpConnect2(host.constData(), m_port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
    if (!http) {
        m_error = QStringLiteral("cannot reach the server at ") + QString::fromUtf8(host);
        return 0;
    }
    const QByteArray resource = "/printers/" + job.queue.toUtf8();
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 ("ipp://localhost" + resource).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 text.user.isEmpty() ? cupsUser() : text.user.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 text.jobName.isEmpty() ? QFile::encodeName(file).constData() : text.jobName.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/postscript");
    // Such a job waits until release() lets it go.
    if (job.hold)
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
    // This is the count the client claims; it may differ from job.pages, the number the document
    // really has.
    if (job.declaredPages > 0)
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-impressions", job.declaredPages);
    ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", job.copies);
    if (!text.billing.isEmpty())
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_NAME, "job-billing", nullptr, text.billing.toUtf8().constData());
    if (!job.clientName.isEmpty())
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_NAME, "job-originating-host-name", nullptr,
                     job.clientName.toUtf8().constData());
    // The call also frees the request, so only the answer and the connection are left to clean up
    // below.
    ipp_t* answer = cupsDoFileRequest(http, request, resource.constData(), QFile::encodeName(file).constData());
    int id = 0;
    if (ipp_attribute_t* attr = ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER))
        id = ippGetInteger(attr, 0);
    else
        m_error = QStringLiteral("the server refused the job: ") + QString::fromUtf8(cupsLastErrorString());
    // The client expected in the accounts is chosen in this order: billedAs, the client name sent
    // along, "localhost" for the socket, and last the address used. A job sent to "::1" with the
    // client name "PC-1" is thus credited to "PC-1".
    if (id > 0)
        m_sent[{m_launchedAt.size(), id}] = !text.billedAs.isEmpty()    ? text.billedAs
                                            : !job.clientName.isEmpty() ? job.clientName
                                            : job.address.isEmpty()     ? QStringLiteral("localhost")
                                                                        : job.address;
    ippDelete(answer);
    httpClose(http);
    return id;
}

// Adds up the totals of all lines with this id, over the whole log and so over all runs. Two lines
// of 3 pages for job 12 give 6; job 112 does not match, as a blank must stand before the id.
int PrivateCupsd::pagesLogged(int jobId) const
{
    // "<queue> <user> <job> [<date>] total <pages> ..." once a job ends; the user may hold blanks.
    QFile f(m_dir.filePath(QStringLiteral("log/page_log")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int pages = 0;
    const QRegularExpression line(QStringLiteral("^\\S+ .* %1 \\[[^]]*\\] total (\\d+) ").arg(jobId));
    for (const QByteArray& text : f.readAll().split('\n')) {
        const auto match = line.match(QString::fromUtf8(text));
        if (match.hasMatch())
            pages += match.captured(1).toInt();
    }
    return pages;
}

// Adds up pages by client, taking the client from m_sent and not from the log. Unlike
// pagesLogged(), it keeps one count for each run and job, so a later line replaces an earlier one.
std::map<QString, int> PrivateCupsd::pagesPerClient() const
{
    QFile f(m_dir.filePath(QStringLiteral("log/page_log")));
    std::map<QString, int> pages;
    if (!f.open(QIODevice::ReadOnly))
        return pages;
    const QByteArray text = f.readAll();
    // Only the job's id and count are read from a line; its client is the one the test sent it from.
    const QRegularExpression line(QStringLiteral(" (\\d+) \\[[^]]*\\] total (\\d+) "));
    std::map<std::pair<std::size_t, int>, int> logged;  // per run and job: its last count
    qint64 at = 0;
    for (const QByteArray& row : text.split('\n')) {
        // The number of launches noted at or before the row's first byte is its run. With launches
        // at 500 and 900, a row at 499 is in run 0, one at 500 in run 1 and one at 900 in run 2.
        // Run 0 holds the old lines, and no job is filed under it.
        const auto run =
            std::size_t(std::upper_bound(m_launchedAt.begin(), m_launchedAt.end(), at) - m_launchedAt.begin());
        // The added 1 is the line end that split() removed; without it the positions would drift
        // away from those in m_launchedAt.
        at += row.size() + 1;
        const auto match = line.match(QString::fromUtf8(row));
        // A row counts only if a job was sent in that very run with that id.
        if (match.hasMatch() && m_sent.contains({run, match.captured(1).toInt()}))
            logged[{run, match.captured(1).toInt()}] = match.captured(2).toInt();
    }
    for (const auto& [job, count] : logged)
        pages[m_sent.at(job)] += count;
    return pages;
}

// The server can print a finished job again only while it still has the job's files, which
// keepJobFiles decides.
bool PrivateCupsd::reprint(int jobId)
{
    return run(QStringLiteral("lp"),
               {QStringLiteral("-i"), QString::number(jobId), QStringLiteral("-H"), QStringLiteral("restart")});
}

bool PrivateCupsd::cancel(int jobId)
{
    return run(QStringLiteral("cancel"), {QString::number(jobId)});
}

// Lets go a job that submit() sent with `hold`.
bool PrivateCupsd::release(int jobId)
{
    return run(QStringLiteral("lp"),
               {QStringLiteral("-i"), QString::number(jobId), QStringLiteral("-H"), QStringLiteral("resume")});
}

// Subscribes as another client would, under a user name of its own, to the completed jobs of all
// queues. It returns the subscription's id, or 0 when the server cannot be reached or refuses.
int PrivateCupsd::subscribe()
{
    http_t* http = httpConnect2(QFile::encodeName(socketPath()).constData(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
    if (!http)
        return 0;
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "rovu-other");
    // With "ippget" the server keeps the events until a client fetches them.
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", nullptr, "job-completed");
    ipp_t* answer = cupsDoRequest(http, request, "/");
    int id = 0;
    if (ipp_attribute_t* attr = ippFindAttribute(answer, "notify-subscription-id", IPP_TAG_INTEGER))
        id = ippGetInteger(attr, 0);
    ippDelete(answer);
    httpClose(http);
    return id;
}

// Looks for the job in lpstat's list of jobs that have not ended. If lpstat does not finish, the
// text stays empty and the answer is false.
bool PrivateCupsd::jobActive(int jobId)
{
    QString out;
    run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &out);
    // The hyphen and the blank enclose the id, so job 2 is found neither in "Office-12 " nor in
    // "Office-21 ".
    return out.contains(QRegularExpression(QStringLiteral("-%1\\s").arg(jobId)));
}

}  // namespace testsupport
