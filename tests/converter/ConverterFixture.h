#pragma once

#include "converter/core/frmMain.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Variant.h"
#include "platform/win/Beep.h"
#include "support/FakeClock.h"

#include "support/LogReader.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace platform::ado {
// Readable values in test failures.
void PrintTo(const Variant& v, std::ostream* os);
}  // namespace platform::ado

namespace testsupport {

using Row = QMap<QString, platform::ado::Variant>;

// A keyed cafe database made from the statements.
void makeDatabase(const QString& path, const QStringList& statements);
void execute(const QString& path, const QStringList& statements);
// Every row of a table in insertion order, ID left out.
QList<Row> readRows(const QString& path, const QString& table);

class BeepRecorder final : public platform::BeepSink {
public:
    void messageBeep(std::uint32_t kind) override { kinds.push_back(kind); }
    std::vector<std::uint32_t> kinds;
};

// <tmp>/Rovu/VtxDB.vdb beside <tmp>/Rovu/Converter/ with its BackUp and log; <tmp> is a new
// folder in `under`, else in the system's temporary folder.
class ConverterFolder {
public:
    explicit ConverterFolder(const QString& under = {});
    QString serverFolder() const { return m_root + QStringLiteral("/Rovu/"); }
    QString appFolder() const { return serverFolder() + QStringLiteral("Converter/"); }
    QString currentDb() const { return serverFolder() + QStringLiteral("VtxDB.vdb"); }
    QString backup(const QString& name) const { return appFolder() + QStringLiteral("BackUp/") + name; }
    QString logFile() const { return appFolder() + QStringLiteral("ErrLog.vtxlog"); }

private:
    QTemporaryDir m_dir;
    QString m_root;
};

// A converter window over a ConverterFolder, with every outside service stood in for: pauses
// are recorded and handled at once, the clock is fake, the end of the program is recorded.
class ConverterHarness {
public:
    explicit ConverterHarness(const ConverterFolder& folder);
    converter::frmMainServices services();
    std::unique_ptr<converter::frmMain> makeWindow();

    // Picks the old database through the dialog seam.
    void select(converter::frmMain& window, const QString& path);

    const ConverterFolder& folder;
    FakeClock clock;
    BeepRecorder beeps;
    bool serverRunning = false;
    bool ended = false;
    std::vector<double> pauses;
    std::function<void(double)> onPause;  // runs inside each pause
};

// The folder's current database with every table, at 2.9.7.
void makeCurrentDatabase(const ConverterFolder& folder);

// A converter window over a folder whose current database holds every table, at 2.9.7.
class ConverterRunTest : public ::testing::Test {
protected:
    void SetUp() override;

    QString status() const;  // the status text pane
    QList<LogRecord> records() const { return readErrorLog(folder.logFile()); }
    QList<Row> current(const QString& table) const { return readRows(folder.currentDb(), table); }

    ConverterFolder folder;
    ConverterHarness harness{folder};
    std::unique_ptr<converter::frmMain> window;
};

}  // namespace testsupport
