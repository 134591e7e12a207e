// Start to first paint: the converter beside a bare window with one Persian label and beside
// its own controls built from plain widgets (the floor of its window), all built the same way.
// Each is started afresh a number of times from a demo-like folder (skins in place, its own
// lock folder) on the offscreen platform; the medians are compared.
//
//   bench_startup [--runs N]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds from starting the program to its report of the first paint; -1 on failure.
double timeToFirstPaint(const QString& program, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return -1;
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(10000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (p.readLine().trimmed() != "painted")
        return -1;
    p.waitForFinished(10000);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--runs"));
    const int runs = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 15;

    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/Rovu/Converter/");
    QDir().mkpath(folder);
    QDir().mkpath(tmp.path() + QStringLiteral("/run"));
    // The three probes, each copied into the demo-like folder.
    struct Probe {
        const char* built;
        QString path;
        std::vector<double> ms;
    };
    Probe probes[] = {{ROVU_STARTUP_CONVERTER, folder + QStringLiteral("DrevikDadirRovuDBConverter"), {}},
                      {ROVU_STARTUP_BARE, folder + QStringLiteral("BareWindow"), {}},
                      {ROVU_STARTUP_PLAIN, folder + QStringLiteral("PlainControls"), {}}};
    for (const Probe& p : probes) {
        if (!QFile::copy(QString::fromUtf8(p.built), p.path)) {
            std::fprintf(stderr, "bench_startup: cannot copy the probes\n");
            return 1;
        }
    }
    if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral(ROVU_TOOLS_DIR "/demo/write-skins.sh"),
                                                   folder + QStringLiteral("Styles")}) != 0) {
        std::fprintf(stderr, "bench_startup: cannot write the skins\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path() + QStringLiteral("/run"));

    // In turn, after one warm-up each, so that all see the same state of the caches.
    for (const Probe& p : probes)
        timeToFirstPaint(p.path, env);
    for (int i = 0; i < runs; ++i)
        for (Probe& p : probes)
            p.ms.push_back(timeToFirstPaint(p.path, env));
    for (const Probe& p : probes) {
        if (std::count(p.ms.begin(), p.ms.end(), -1.0) > 0) {
            std::fprintf(stderr, "bench_startup: a probe did not report its first paint\n");
            return 1;
        }
    }
    const double c = median(probes[0].ms);
    const double b = median(probes[1].ms);
    const double plain = median(probes[2].ms);
    std::printf("start to first paint, median of %d: converter %.1f ms, bare window with one Persian label %.1f ms, "
                "the converter's controls from plain widgets %.1f ms\n",
                runs, c, b, plain);
    std::printf("ratio: the converter takes %.2f times the bare window and %.2f times its plain controls\n", c / b,
                c / plain);
    return 0;
}
