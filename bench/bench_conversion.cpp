// A full conversion run on a generated reference database, beside two SQL copies of the same
// rows: the plain bulk copy (one INSERT ... SELECT of the present columns per table, all in one
// transaction) and the same work in SQL (per table its row count read first, one transaction,
// the default columns written too). The designed pauses are counted, not slept, so the figures
// are the copy's own. Last, the column probe's cost with a kept connection and when every open
// keys the file anew, and so the share of the run that the kept connections save.
//
//   bench_conversion [--big-rows N] [--guests N] [--rows N] [--rounds N]
//   bench_conversion --total 1000000      the big table sized so that the database holds N rows
// The run and the two copies take turns for a number of rounds (3 by default); each is reported
// by its best round, so that other work on the machine slows the figures less.
#include "converter/core/RovuDatabase.h"
#include "converter/core/frmMain.h"
#include "converter/tables/ConverterTable.h"

#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionPool.h"
#include "platform/ado/Recordset.h"
#include "platform/forms/CommonDialog.h"
#include "tools/SampleDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int argValue(const QStringList& args, const QString& name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

QString listedColumns(const converter::TableSpec& spec, const QStringList& present)
{
    QStringList names;
    for (const converter::ColumnSpec& c : spec.columns)
        if (present.contains(c.name.toString()))
            names << c.name.toString();
    return names.join(QStringLiteral(", "));
}

QString sqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The SQL for what the run writes into a column the old table lacks; empty for none.
QString defaultSql(const converter::ColumnSpec& c, const converter::RunStamps& stamps, const QStringList& present)
{
    using D = converter::Default;
    switch (c.kind) {
    case D::EmptyText:
        return QStringLiteral("''");
    case D::Number:
        return QString::number(c.number);
    case D::True:
        return QStringLiteral("1");
    case D::False:
        return QStringLiteral("0");
    case D::Text:
        return sqlText(c.text.toString());
    case D::WriteTime:
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')");
    case D::Today:
        return QStringLiteral("date('now', 'localtime') || ' 00:00:00'");
    case D::TodayPlus30:
        return QStringLiteral("date('now', 'localtime', '+30 days') || ' 00:00:00'");
    case D::TodayShamsi:
        return sqlText(stamps.TodayShamsi);
    case D::MonthLaterShamsi:
        return sqlText(stamps.MonthLaterShamsi);
    case D::TimeNowText:
        return sqlText(stamps.TimeNowText);
    case D::RowIsAdmin:
        return present.contains(QStringLiteral("isAdmin"))
                   ? QStringLiteral("(isAdmin IS NOT NULL AND isAdmin NOT IN (0, '0', 'false', 'False'))")
                   : QStringLiteral("0");
    case D::GuestPassword:
        return sqlText(converter::DefaultGuestPassword());
    case D::UserCode:
        return present.contains(QStringLiteral("gNationalCode")) ? QStringLiteral("gNationalCode")
                                                                 : QStringLiteral("'20151226' || rowid");
    case D::None:
        break;
    }
    return {};
}

// A copy of the current database with the old one attached, to copy into by SQL.
void openWithOld(platform::ado::Connection& c, const QString& db, const QString& oldDb)
{
    c.Open(converter::RovuConnectionText(db));
    c.Execute(
        QStringLiteral("ATTACH DATABASE %1 AS old KEY %2").arg(sqlText(oldDb), sqlText(converter::RovuDbPassword())));
}

double seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ado::useDatabasesFromOneThreadOnly();  // as the converter's main does
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int guests = argValue(args, QStringLiteral("--guests"), 10000);
    const int rows = argValue(args, QStringLiteral("--rows"), 1000);
    // tblAppInfo's one row, the guests and seven tables of `rows` beside the big table.
    const int total = argValue(args, QStringLiteral("--total"), 0);
    const int bigRows = total > 0 ? total - 1 - guests - 7 * rows : argValue(args, QStringLiteral("--big-rows"), 100000);
    const int rounds = std::max(1, argValue(args, QStringLiteral("--rounds"), 3));

    QTemporaryDir tmp;
    const QString server = tmp.path() + QStringLiteral("/Rovu/");
    const QString appFolder = server + QStringLiteral("Converter/");
    QDir().mkpath(appFolder + QStringLiteral("BackUp"));
    const QString currentDb = server + QStringLiteral("VtxDB.vdb");
    const QString oldDb = appFolder + QStringLiteral("BackUp/reference.vdb");

    sampledb::SampleOptions oldOptions;
    oldOptions.flavour = sampledb::Flavour::Old;
    oldOptions.version = QStringLiteral("2.9.5");
    oldOptions.rows = rows;
    oldOptions.guests = guests;
    oldOptions.bigTable = QStringLiteral("tblStationsActivity");
    oldOptions.bigRows = bigRows;
    const long long oldRows = sampledb::createSampleDatabase(oldDb, oldOptions);
    sampledb::SampleOptions currentOptions;
    currentOptions.version = QStringLiteral("2.9.7");
    sampledb::createSampleDatabase(currentDb, currentOptions);
    std::printf("reference database: %lld rows (%d in tblStationsActivity, %d guests, %d in each other table)\n",
                oldRows, bigRows, guests, rows);

    double designedPauses = 0;
    converter::frmMainServices services;
    services.appFolder = appFolder;
    services.serverIsRunning = [] { return false; };
    services.anotherCopyRunning = [] { return false; };
    services.waitSeconds = [&](double seconds) { designedPauses += seconds; };
    services.endProgram = [] {};
    converter::frmMain window(services);
    platform::CommonDialog::setNextAnswer(oldDb);
    window.btnSelectPath_Click();

    const long rssBefore = peakRssKb();
    QElapsedTimer timer;
    const auto runOnce = [&] {
        designedPauses = 0;
        timer.restart();
        window.btnOk_Click();
        return seconds(timer);
    };

    QStringList presentColumns;  // per table of the converters, the old table's columns
    QList<QStringList> oldColumnsOf;
    for (const converter::TableSpec* spec : converter::allTableSpecs()) {
        QStringList oldColumns;
        for (const sampledb::SampleTable& t : sampledb::schemaFor(oldOptions))
            if (t.name == spec->table.toString())
                for (const sampledb::SampleColumn& col : t.columns)
                    oldColumns << col.name;
        oldColumnsOf << oldColumns;
    }

    // The plain bulk copy: the present columns of every table by one INSERT ... SELECT each,
    // all in one transaction.
    const QString baselineDb = server + QStringLiteral("baseline.vdb");
    sampledb::createSampleDatabase(baselineDb, currentOptions);
    const auto bulkOnce = [&] {
        platform::ado::Connection c;
        openWithOld(c, baselineDb, oldDb);
        timer.restart();
        c.BeginTrans();
        qsizetype n = 0;
        for (const converter::TableSpec* spec : converter::allTableSpecs()) {
            const QString cols = listedColumns(*spec, oldColumnsOf[n++]);
            const QString table = spec->table.toString();
            c.Execute(QStringLiteral("DELETE FROM ") + table);
            c.Execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM old.%1").arg(table, cols));
        }
        c.CommitTrans();
        const double s = seconds(timer);
        c.Close();
        return s;
    };

    // The same work in SQL: per table its row count read first, then one transaction that
    // empties it and writes every row with the copied columns and the defaults.
    const QString sameWorkDb = server + QStringLiteral("samework.vdb");
    sampledb::createSampleDatabase(sameWorkDb, currentOptions);
    const auto sameWorkOnce = [&] {
        platform::ado::Connection w;
        openWithOld(w, sameWorkDb, oldDb);
        timer.restart();
        qsizetype n = 0;
        for (const converter::TableSpec* spec : converter::allTableSpecs()) {
            const QStringList& present = oldColumnsOf[n++];
            const QString table = spec->table.toString();
            QStringList targets;
            QStringList sources;
            for (const converter::ColumnSpec& col : spec->columns) {
                const QString name = col.name.toString();
                const QString source = present.contains(name) ? name : defaultSql(col, window.Stamps, present);
                if (source.isEmpty())
                    continue;
                targets << name;
                sources << source;
            }
            platform::ado::Recordset count;
            count.Open(QStringLiteral("SELECT COUNT(*) AS n FROM old.") + table, w);
            const bool hasRows = count.fields()(QStringLiteral("n")).Value().toInt32() > 0;
            count.Close();
            if (!hasRows)
                continue;
            w.BeginTrans();
            w.Execute(QStringLiteral("DELETE FROM ") + table);
            w.Execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM old.%1")
                          .arg(table, targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", "))));
            w.CommitTrans();
        }
        const double s = seconds(timer);
        w.Close();
        return s;
    };

    double runSeconds = 1e300;
    double bulkSeconds = 1e300;
    double sameWorkSeconds = 1e300;
    for (int round = 0; round < rounds; ++round) {
        runSeconds = std::min(runSeconds, runOnce());
        bulkSeconds = std::min(bulkSeconds, bulkOnce());
        sameWorkSeconds = std::min(sameWorkSeconds, sameWorkOnce());
    }
    const long rssAfter = peakRssKb();

    // The run's probes: one per column of every table it converted, and the version's.
    int runProbes = 1;
    for (const converter::TableSpec* spec : converter::allTableSpecs())
        runProbes += static_cast<int>(spec->columns.size());
    const auto probeSeconds = [&](bool kept) {
        constexpr int kProbes = 200;
        platform::ado::closeIdleConnections();
        converter::FieldExists(oldDb, QStringLiteral("tblUsers"), QStringLiteral("UserName"));
        timer.restart();
        for (int i = 0; i < kProbes; ++i) {
            if (!kept)
                platform::ado::closeIdleConnections();
            converter::FieldExists(oldDb, QStringLiteral("tblUsers"), QStringLiteral("UserName"));
        }
        return seconds(timer) / kProbes;
    };
    const double keptProbe = probeSeconds(true);
    const double freshProbe = probeSeconds(false);

    const auto perSecond = [&](double s) { return static_cast<double>(oldRows) / s; };
    std::printf("best of %d rounds\n", rounds);
    std::printf("conversion run: %.3f s for %lld rows = %.0f rows/s (designed pauses of %.1f s not slept)\n",
                runSeconds, oldRows, perSecond(runSeconds), designedPauses);
    std::printf("plain SQL bulk copy: %.3f s = %.0f rows/s\n", bulkSeconds, perSecond(bulkSeconds));
    std::printf("same-work SQL copy: %.3f s = %.0f rows/s\n", sameWorkSeconds, perSecond(sameWorkSeconds));
    std::printf("ratio: the run takes %.2f times the plain bulk copy and %.2f times the same-work SQL copy\n",
                runSeconds / bulkSeconds, runSeconds / sameWorkSeconds);
    std::printf("peak resident memory: %ld KB before the first run, %ld KB after the last\n", rssBefore, rssAfter);
    std::printf("column probe: %.3f ms with a kept connection, %.3f ms opening anew; the run's %d probes: %.3f s "
                "against %.3f s, %.1f%% of the run\n",
                keptProbe * 1e3, freshProbe * 1e3, runProbes, keptProbe * runProbes, freshProbe * runProbes,
                100.0 * (freshProbe - keptProbe) * runProbes / runSeconds);
    return 0;
}
