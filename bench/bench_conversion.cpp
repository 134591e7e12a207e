// A full conversion run on a generated reference database, beside a plain SQL bulk copy of the
// same rows. The designed pauses are counted, not slept, so the figures are the copy's own.
//
//   bench_conversion [--big-rows N] [--guests N] [--rows N] [--keep DIR]
#include "converter/core/RovuDatabase.h"
#include "converter/core/frmMain.h"
#include "converter/tables/ConverterTable.h"

#include "platform/ado/Connection.h"
#include "platform/forms/CommonDialog.h"
#include "tools/SampleDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int bigRows = argValue(args, QStringLiteral("--big-rows"), 100000);
    const int guests = argValue(args, QStringLiteral("--guests"), 10000);
    const int rows = argValue(args, QStringLiteral("--rows"), 1000);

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
    timer.start();
    window.btnOk_Click();
    const double runSeconds = timer.nsecsElapsed() / 1e9;
    const long rssAfter = peakRssKb();

    // The same rows by one INSERT ... SELECT per table inside SQLite.
    const QString baselineDb = server + QStringLiteral("baseline.vdb");
    sampledb::createSampleDatabase(baselineDb, currentOptions);
    platform::ado::Connection c;
    c.Open(converter::RovuConnectionText(baselineDb));
    c.Execute(QStringLiteral("ATTACH DATABASE '%1' AS old KEY '%2'")
                  .arg(QString(oldDb).replace(u'\'', QStringLiteral("''")),
                       converter::RovuDbPassword().replace(u'\'', QStringLiteral("''"))));
    timer.restart();
    c.BeginTrans();
    for (const converter::TableSpec* spec : converter::allTableSpecs()) {
        QStringList oldColumns;
        for (const sampledb::SampleTable& t : sampledb::schemaFor(oldOptions))
            if (t.name == spec->table.toString())
                for (const sampledb::SampleColumn& col : t.columns)
                    oldColumns << col.name;
        const QString cols = listedColumns(*spec, oldColumns);
        const QString table = spec->table.toString();
        c.Execute(QStringLiteral("DELETE FROM ") + table);
        c.Execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM old.%1").arg(table, cols));
    }
    c.CommitTrans();
    const double bulkSeconds = timer.nsecsElapsed() / 1e9;
    c.Close();

    std::printf("conversion run: %.3f s for %lld rows = %.0f rows/s (designed pauses of %.1f s not slept)\n",
                runSeconds, oldRows, oldRows / runSeconds, designedPauses);
    std::printf("plain SQL bulk copy: %.3f s = %.0f rows/s\n", bulkSeconds, oldRows / bulkSeconds);
    std::printf("ratio: the run takes %.1f times the bulk copy\n", runSeconds / bulkSeconds);
    std::printf("peak resident memory: %ld KB before the run, %ld KB after\n", rssBefore, rssAfter);
    return 0;
}
