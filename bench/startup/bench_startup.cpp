// Start to first paint: the converter beside a bare window with one Persian label, both built
// the same way. Each is started afresh a number of times from a demo-like folder (skins in
// place, its own lock folder) on the offscreen platform; the medians are compared.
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
    const QString converter = folder + QStringLiteral("DrevikDadirRovuDBConverter");
    const QString bare = folder + QStringLiteral("BareWindow");
    if (!QFile::copy(QStringLiteral(ROVU_STARTUP_CONVERTER), converter) || !QFile::copy(QStringLiteral(ROVU_STARTUP_BARE), bare)) {
        std::fprintf(stderr, "bench_startup: cannot copy the probes\n");
        return 1;
    }
    if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral(ROVU_TOOLS_DIR "/demo/write-skins.sh"), folder + QStringLiteral("Styles")}) != 0) {
        std::fprintf(stderr, "bench_startup: cannot write the skins\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path() + QStringLiteral("/run"));

    std::vector<double> converterMs;
    std::vector<double> bareMs;
    // Alternating, after one warm-up each, so that both see the same state of the caches.
    timeToFirstPaint(converter, env);
    timeToFirstPaint(bare, env);
    for (int i = 0; i < runs; ++i) {
        converterMs.push_back(timeToFirstPaint(converter, env));
        bareMs.push_back(timeToFirstPaint(bare, env));
    }
    if (std::count(converterMs.begin(), converterMs.end(), -1.0) + std::count(bareMs.begin(), bareMs.end(), -1.0) > 0) {
        std::fprintf(stderr, "bench_startup: a probe did not report its first paint\n");
        return 1;
    }
    const double c = median(converterMs);
    const double b = median(bareMs);
    std::printf("start to first paint, median of %d: converter %.1f ms, bare window with one Persian label %.1f ms\n",
                runs, c, b);
    std::printf("ratio: the converter takes %.2f times the bare window\n", c / b);
    return 0;
}
