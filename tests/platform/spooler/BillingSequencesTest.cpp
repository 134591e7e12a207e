// Generated sequences of what a print server does, billed by the program's own poll over the CUPS
// spooler, each checked against the pages the server printed for each client.
#include "ModelPrintServer.h"

#include "agents/printsentry/TForm1.h"
#include "platform/spooler/CupsSpooler.h"
#include "support/FakeClock.h"
#include "support/LogReader.h"

#include "common/ErrorLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <map>
#include <memory>
#include <sstream>

namespace {

using testsupport::FakeClock;
using testsupport::ModelJob;
using testsupport::ModelPolicy;
using testsupport::ModelPrintServer;
namespace Ipp = platform::IppJobState;

const QString Nameless = QStringLiteral("_");
const QStringList Clients = {QStringLiteral("PC-1"), QStringLiteral("PC-2"), QStringLiteral("PC-3")};
const QString AddedQueue = QStringLiteral("C");

std::string text(const QString& s)
{
    return s.toStdString();
}

QString anyOf(const QStringList& names)
{
    return names.at(*rc::gen::inRange<qsizetype>(0, names.size()));
}

// Thousands of runs each replace the counts file: in memory where the machine has a tmpfs for it.
QString scratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/BillingSequencesTest-XXXXXX");
}

// The program over the model server, in a folder of its own.
struct Rig {
    explicit Rig(const ModelPolicy& policy) : server(policy, clock)
    {
        appFolder = dir.path() + u'/';
        spooler = std::make_unique<platform::CupsSpooler>(server.requests(), clock);
        printsentry::TForm1Services services;
        services.spooler = spooler.get();
        services.clock = &clock;
        // The last polls at the end wait on the test's clock: the server's answers take no time.
        services.waitClock = &clock;
        services.sleep = [this](int ms) { clock.advanceMs(ms); };
        services.arguments = {QStringLiteral("PrintSentry"), printsentry::LaunchToken()};
        services.appFolder = appFolder;
        services.lookup = [](const QString&) { return QString(); };
        form = std::make_unique<printsentry::TForm1>(services);
        form->FormCreate();
        // Running before the server does anything: jobs that ended before it started are none of its.
        poll();
    }

    // One tick of the program's poll timer.
    void poll()
    {
        clock.advanceMs(10);
        form->Timer1Timer();
    }
    // Time passes with a poll every `stepMs` (a busy machine polls less often than the timer asks).
    void pass(std::int64_t ms, std::int64_t stepMs)
    {
        for (std::int64_t t = 0; t < ms; t += stepMs) {
            clock.advanceMs(stepMs);
            form->Timer1Timer();
        }
    }
    // The end signal: the program takes its last look at the server and ends.
    void stop()
    {
        QFile end(appFolder + QStringLiteral("SentryEnd.dll"));
        end.open(QIODevice::WriteOnly);
        end.close();
        form->tmrCheckForEndTimer();
    }

    std::map<QString, std::int64_t> billed() const
    {
        std::map<QString, std::int64_t> totals;
        QFile f(appFolder + QStringLiteral("stpjbs.dll"));
        if (!f.open(QIODevice::ReadOnly))
            return totals;
        bool inSection = false;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromLatin1(raw).trimmed();
            if (line.startsWith(u'[')) {
                inSection = line == QStringLiteral("[pjc]");
                continue;
            }
            const qsizetype eq = line.indexOf(u'=');
            if (inSection && eq > 0)
                totals[line.left(eq)] += line.mid(eq + 1).toLongLong();
        }
        return totals;
    }

    FakeClock clock;
    ModelPrintServer server;
    QTemporaryDir dir{scratchTemplate()};
    QString appFolder;
    std::unique_ptr<platform::CupsSpooler> spooler;
    std::unique_ptr<printsentry::TForm1> form;
};

// What the generator needs to know of the server to make only commands that can happen.
struct Model {
    struct Job {
        int serial = 0;
        QString queue;
        int state = Ipp::Pending;
        int impressions = 0;
        int total = 1;      // every copy
        bool gone = false;  // ended or lost
        std::int64_t goneAtMs = 0;
    };
    ModelPolicy policy;
    std::vector<Job> jobs;
    QStringList queues = {QStringLiteral("A"), QStringLiteral("B")};
    bool queueAdded = false;
    std::int64_t elapsedMs = 0;  // time the server has been up

    const Job* find(int serial) const
    {
        for (const Job& j : jobs)
            if (j.serial == serial)
                return &j;
        return nullptr;
    }
    Job& at(int serial) { return jobs.at(std::size_t(serial) - 1); }  // serials count from 1
    std::vector<int> serials(bool (*fits)(const Job&)) const
    {
        std::vector<int> out;
        for (const Job& j : jobs)
            if (fits(j))
                out.push_back(j.serial);
        return out;
    }
};

using Command = rc::state::Command<Model, Rig>;

// Something the server does, after which some time passes with the program polling at its pace:
// no job comes and goes in no time.
struct ServerStep : Command {
    int afterMs = *rc::gen::element(10, 100, 400);
    void apply(Model& m) const final
    {
        change(m);
        m.elapsedMs += afterMs;
    }
    void run(const Model&, Rig& rig) const final
    {
        act(rig);
        rig.pass(afterMs, 10);
    }
    void show(std::ostream& os) const final
    {
        describe(os);
        os << ", then " << afterMs << " ms";
    }
    virtual void change(Model&) const {}
    virtual void act(Rig& rig) const = 0;
    virtual void describe(std::ostream& os) const = 0;
};

const char* stateName(int state)
{
    switch (state) {
    case Ipp::Completed:
        return "completed";
    case Ipp::Canceled:
        return "canceled";
    case Ipp::Aborted:
        return "aborted";
    default:
        return "?";
    }
}

struct Submit : ServerStep {
    QString client = anyOf(Clients);
    QString queue;
    int pages = *rc::gen::inRange(1, 5);
    int copies = *rc::gen::inRange(1, 4);
    bool held = *rc::gen::weightedElement<bool>({{4, false}, {1, true}});

    explicit Submit(const Model& m)
    {
        RC_PRE(!m.queues.isEmpty());
        queue = anyOf(m.queues);
    }
    void checkPreconditions(const Model& m) const override { RC_PRE(m.queues.contains(queue)); }
    void change(Model& m) const override
    {
        Model::Job j;
        j.serial = int(m.jobs.size()) + 1;
        j.queue = queue;
        j.state = held ? Ipp::Held : Ipp::Pending;
        j.total = pages * copies;
        m.jobs.push_back(j);
    }
    void act(Rig& rig) const override { rig.server.submit(client, queue, pages, copies, held); }
    void describe(std::ostream& os) const override
    {
        os << "submit from " << text(client) << " to " << text(queue) << ": " << pages << " pages x " << copies
           << (held ? ", held" : "");
    }
};

struct Release : ServerStep {
    int serial;
    explicit Release(const Model& m)
        : serial(*rc::gen::elementOf(m.serials([](const Model::Job& j) { return !j.gone && j.state == Ipp::Held; })))
    {
    }
    void checkPreconditions(const Model& m) const override
    {
        const Model::Job* j = m.find(serial);
        const bool held = j && !j->gone && j->state == Ipp::Held;  // RC_PRE does not short-circuit
        RC_PRE(held);
    }
    void change(Model& m) const override { m.at(serial).state = Ipp::Pending; }
    void act(Rig& rig) const override { rig.server.release(serial); }
    void describe(std::ostream& os) const override { os << "release job #" << serial; }
};

bool printable(const Model::Job& j)
{
    return !j.gone && (j.state == Ipp::Pending || j.state == Ipp::Processing) && j.impressions < j.total;
}

struct Print : ServerStep {
    int serial;
    int impressions = *rc::gen::inRange(1, 4);
    bool late = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
    explicit Print(const Model& m) : serial(*rc::gen::elementOf(m.serials(printable))) {}
    void checkPreconditions(const Model& m) const override
    {
        const Model::Job* j = m.find(serial);
        const bool fits = j && printable(*j);
        RC_PRE(fits);
    }
    void change(Model& m) const override
    {
        Model::Job& j = m.at(serial);
        j.state = Ipp::Processing;
        j.impressions = std::min(j.impressions + impressions, j.total);
    }
    void act(Rig& rig) const override { rig.server.print(serial, impressions, late); }
    void describe(std::ostream& os) const override
    {
        os << "print " << impressions << " impressions of job #" << serial << (late ? " (event late)" : "");
    }
};

struct Finish : ServerStep {
    int serial;
    int state;
    bool lateEvent = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
    bool lateRecord = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
    explicit Finish(const Model& m)
        : serial(*rc::gen::elementOf(m.serials([](const Model::Job& j) { return !j.gone; })))
    {
        // A held job is only ever cancelled.
        state = m.find(serial)->state == Ipp::Held
                    ? Ipp::Canceled
                    : *rc::gen::weightedElement<int>({{3, Ipp::Completed}, {1, Ipp::Canceled}, {1, Ipp::Aborted}});
    }
    void checkPreconditions(const Model& m) const override
    {
        const Model::Job* j = m.find(serial);
        const bool fits = j && !j->gone && (j->state != Ipp::Held || state == Ipp::Canceled);
        RC_PRE(fits);
    }
    void change(Model& m) const override
    {
        Model::Job& j = m.at(serial);
        j.gone = true;
        j.goneAtMs = m.elapsedMs;
        j.state = state;
    }
    void act(Rig& rig) const override { rig.server.finish(serial, state, lateEvent, lateRecord); }
    void describe(std::ostream& os) const override
    {
        os << "job #" << serial << " " << stateName(state) << (lateEvent ? " (event late)" : "")
           << (lateRecord ? " (page record late)" : "");
    }
};

struct Pass : Command {
    int ms = *rc::gen::inRange(1, 31) * 100;
    int stepMs = *rc::gen::element(10, 100, 250);
    bool reversed = *rc::gen::arbitrary<bool>();
    void apply(Model& m) const override { m.elapsedMs += ms; }
    void run(const Model&, Rig& rig) const override
    {
        rig.pass(ms / 2, stepMs);
        rig.server.deliverLate(reversed);
        rig.pass(ms - ms / 2, stepMs);
    }
    void show(std::ostream& os) const override
    {
        os << ms << " ms pass (a poll every " << stepMs << " ms; late events and records come"
           << (reversed ? " in reverse" : "") << ")";
    }
};

struct Restart : Command {
    void checkPreconditions(const Model& m) const override
    {
        // A server stopped mid-job prints it again from the start: left out.
        for (const Model::Job& j : m.jobs)
            RC_PRE(j.gone || j.state != Ipp::Processing);
    }
    void run(const Model&, Rig& rig) const override
    {
        rig.server.restart();
        rig.server.setDown(true);
        rig.pass(2000, 100);
        rig.server.setDown(false);
    }
    void show(std::ostream& os) const override { os << "server restarts"; }
};

struct Crash : Command {
    void checkPreconditions(const Model& m) const override { RC_PRE(!m.policy.keepsHistory); }
    void apply(Model& m) const override
    {
        for (Model::Job& j : m.jobs)
            if (!std::exchange(j.gone, true))
                j.goneAtMs = m.elapsedMs;
    }
    void run(const Model&, Rig& rig) const override
    {
        rig.server.crash();
        rig.server.setDown(true);
        rig.pass(2000, 100);
        rig.server.setDown(false);
    }
    void show(std::ostream& os) const override { os << "server crashes and starts again (ids from 1)"; }
};

struct ExpireSubscription : ServerStep {
    void act(Rig& rig) const override { rig.server.expireSubscription(); }
    void describe(std::ostream& os) const override { os << "the server forgets the subscription"; }
};

struct AddQueue : ServerStep {
    void checkPreconditions(const Model& m) const override { RC_PRE(!m.queueAdded); }
    void change(Model& m) const override
    {
        m.queueAdded = true;
        m.queues << AddedQueue;
    }
    void act(Rig& rig) const override { rig.server.addQueue(AddedQueue); }
    void describe(std::ostream& os) const override { os << "queue " << text(AddedQueue) << " added"; }
};

struct DeleteQueue : ServerStep {
    QString queue;
    explicit DeleteQueue(const Model& m)
    {
        RC_PRE(!m.queues.isEmpty());
        queue = anyOf(m.queues);
    }
    void checkPreconditions(const Model& m) const override
    {
        RC_PRE(m.queues.contains(queue));
        // Its jobs ended a while ago: a server that shows neither events nor jobs has shown them
        // among its finished jobs by then.
        for (const Model::Job& j : m.jobs) {
            const bool settled = j.queue != queue || (j.gone && m.elapsedMs - j.goneAtMs >= 6000);
            RC_PRE(settled);
        }
    }
    void change(Model& m) const override { m.queues.removeAll(queue); }
    void act(Rig& rig) const override { rig.server.deleteQueue(queue); }
    void describe(std::ostream& os) const override { os << "queue " << text(queue) << " deleted"; }
};

// The pages each client is owed: at least `least` (finished jobs), at most `most` (with what jobs
// lost in a crash had printed, which the program may have seen only in part).
struct Owed {
    std::int64_t least = 0;
    std::int64_t most = 0;
};

std::map<QString, Owed> owed(const std::vector<ModelJob>& jobs)
{
    std::map<QString, Owed> out;
    for (const ModelJob& j : jobs) {
        if (j.lost)
            out[j.client].most += j.impressions;
        else if (j.ended()) {
            out[j.client].least += j.impressions;
            out[j.client].most += j.impressions;
        }
    }
    return out;
}

// Ended jobs whose every word has reached the server's records by the time of the stop.
std::map<QString, std::int64_t> settledAtStop(const ModelPrintServer& server)
{
    std::map<QString, std::int64_t> out;
    if (server.lateDue())
        return out;
    for (const ModelJob& j : server.jobs())
        if (j.ended() && !j.lost && !j.recordDue)
            out[j.client] += j.impressions;
    return out;
}

std::string table(const std::map<QString, std::int64_t>& billed, const std::map<QString, Owed>& owedTo)
{
    std::ostringstream os;
    os << "billed:";
    for (const auto& [client, pages] : billed)
        os << " " << text(client) << "=" << pages;
    os << "; printed (least..most):";
    for (const auto& [client, o] : owedTo)
        os << " " << text(client) << "=" << o.least << ".." << o.most;
    return os.str();
}

ModelPolicy anyPolicy()
{
    ModelPolicy p;
    p.keepsHistory = *rc::gen::arbitrary<bool>();
    p.hidesHosts = *rc::gen::weightedElement<bool>({{7, false}, {1, true}});
    // The configuration is an admin resource, shown to the same users as the hosts.
    p.configurationReadable = !p.hidesHosts;
    p.refusesJobLookups = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
    p.refusesRenewals = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
    p.refusesSubscriptions = *rc::gen::weightedElement<bool>({{5, false}, {1, true}});
    p.maxEvents = *rc::gen::element(100, 4, 10);
    p.leaseSeconds = *rc::gen::element(600, 0, 15);
    return p;
}

void useRuntimeFolderOfOurOwn()
{
    static QTemporaryDir runtime{scratchTemplate()};
    static const bool made = [] {
        QDir().mkpath(runtime.path());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        return true;
    }();
    (void)made;
}

RC_GTEST_PROP(BillingSequencesTest, EveryClientIsBilledThePagesTheServerPrintedForIt, ())
{
    useRuntimeFolderOfOurOwn();
    Model initial;
    initial.policy = *rc::gen::exec(anyPolicy);  // shown as one value where a sequence fails
    Rig rig(initial.policy);
    RC_ASSERT(!rig.form->endRequested());

    rc::state::check(initial, rig,
                     rc::state::gen::execOneOfWithArgs<Submit, Submit, Release, Print, Print, Finish, Finish, Pass, Pass,
                                                       Restart, Crash, ExpireSubscription, AddQueue, DeleteQueue>());

    // Few end at a stop.
    const bool stops = *rc::gen::weightedElement<bool>({{15, false}, {1, true}});
    RC_LOG() << (stops ? "then the program is told to end" : "then 30 quiet seconds pass") << "\n";
    if (stops) {
        rig.stop();
        RC_ASSERT(rig.form->endRequested());
    } else {
        rig.server.deliverLate(false);
        rig.pass(15000, 250);
        rig.server.deliverLate(false);
        rig.pass(15000, 250);
    }

    const ModelPolicy& policy = initial.policy;
    const std::vector<ModelJob>& jobs = rig.server.jobs();
    const auto billed = rig.billed();
    const auto owedTo = owed(jobs);
    RC_LOG() << table(billed, owedTo) << "\n";

    std::int64_t mostOfAll = 0;
    std::int64_t leastOfAll = 0;
    std::int64_t lostPages = 0;
    for (const auto& [client, o] : owedTo) {
        mostOfAll += o.most;
        leastOfAll += o.least;
        lostPages += o.most - o.least;
    }
    std::int64_t billedOfAll = 0;
    for (const auto& [client, pages] : billed) {
        billedOfAll += pages;
        // Only the clients that printed, and "_", ever appear.
        const bool printedSome = client == Nameless || owedTo.count(client) == 1;
        RC_ASSERT(printedSome);
    }
    // Nothing is billed twice, nor beyond what the server printed.
    RC_ASSERT(billedOfAll <= mostOfAll);
    const auto billedTo = [&](const QString& client) {
        const auto it = billed.find(client);
        return it == billed.end() ? std::int64_t{0} : it->second;
    };

    if (policy.hidesHosts) {
        // No client can be told: every job counts under "_".
        for (const QString& client : Clients)
            RC_ASSERT(billedTo(client) == 0);
        if (!stops && policy.keepsHistory)
            RC_ASSERT(billedTo(Nameless) >= leastOfAll);
        // Where pages could not be counted, the log says so.
        if (billedTo(Nameless) < leastOfAll)
            RC_ASSERT(!testsupport::readErrorLog(common::logFilePath()).isEmpty());
        return;
    }

    // Every client is named by the server's page log: none is billed another's pages, and only a
    // job lost in a crash, whose client the program may never have seen, may count under "_".
    RC_ASSERT(billedTo(Nameless) <= lostPages);
    for (const auto& [client, o] : owedTo) {
        RC_ASSERT(billedTo(client) <= o.most);
        if (!stops)
            RC_ASSERT(billedTo(client) >= o.least);
    }
    if (stops && !policy.refusesJobLookups && !policy.refusesSubscriptions) {
        // What the server had finished and recorded before the end signal is billed before the
        // end, where its events and its jobs' attributes tell it at once.
        for (const auto& [client, pages] : settledAtStop(rig.server))
            RC_ASSERT(billedTo(client) >= pages);
    }
}

}  // namespace
