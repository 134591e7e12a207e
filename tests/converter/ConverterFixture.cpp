/*
 * Builds databases for the converter tests, reads their rows back and drives the converter window
 * with replaced services. Each database helper opens and closes its own connection, so no
 * connection stays open between calls. The harness hands its clock, beep recorder and flags to the
 * window, and a test changes or reads them there while the window runs.
 */
#include "ConverterFixture.h"

#include "converter/core/RovuDatabase.h"
#include "tools/SampleDatabase.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/StatusBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

namespace platform::ado {

void PrintTo(const Variant& v, std::ostream* os)
{
    // Indexed by the value of the type, so the names must stand in the order of Variant::Type.
    static const char* const names[] = {"Empty",  "Null",    "String", "Int16", "Int32",
                                        "Double", "Boolean", "Date",   "Bytes"};
    *os << names[static_cast<int>(v.type())];
    if (v.type() == Variant::Type::Bytes)
        *os << "(" << (v.isBlob() ? "blob " : "text ") << v.bytes().toHex(' ').toStdString() << ")";
    else if (!v.isEmpty() && !v.isNull())
        *os << "(" << v.toString().toStdString() << ")";
}

}  // namespace platform::ado

namespace testsupport {

using namespace platform::ado;

void makeDatabase(const QString& path, const QStringList& statements)
{
    CreateDatabase(converter::RovuConnectionText(path));
    execute(path, statements);
}

void execute(const QString& path, const QStringList& statements)
{
    Connection c;
    c.Open(converter::RovuConnectionText(path));
    for (const QString& s : statements)
        c.Execute(s);
    c.Close();
}

QList<Row> readRows(const QString& path, const QString& table)
{
    Connection c;
    c.Open(converter::RovuConnectionText(path));
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM ") + table, c, adOpenKeyset, adLockReadOnly, adCmdUnspecified);
    QList<Row> rows;
    const QStringList names = rs.fields().names();
    while (!rs.Eof()) {
        Row row;
        // ID is skipped in upper or lower case, so rows compare by their other fields alone.
        for (const QString& name : names)
            if (name.compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0)
                row.insert(name, rs.fields()(name).Value());
        rows.append(row);
        rs.MoveNext();
    }
    rs.Close();
    c.Close();
    return rows;
}

ConverterFolder::ConverterFolder(const QString& under)
    : m_dir((under.isEmpty() ? QDir::tempPath() : under) + QStringLiteral("/rovu-converter-XXXXXX"))
{
    m_root = m_dir.path();
    // mkpath creates the missing parents too, so this one call also makes the server and converter
    // folders.
    QDir().mkpath(appFolder() + QStringLiteral("BackUp"));
}

ConverterHarness::ConverterHarness(const ConverterFolder& f)
    : folder(f), clock(QDateTime(QDate(2015, 12, 26), QTime(9, 5, 3)))
{
}

converter::frmMainServices ConverterHarness::services()
{
    // The services point into this harness, so it must outlive every window made from them.
    converter::frmMainServices s;
    s.clock = &clock;
    s.beeps = &beeps;
    s.serverIsRunning = [this] { return serverRunning; };
    // The pause takes no real time: 0.5 moves the fake clock 500 ms. The hook runs after the clock
    // has moved and before events are handled, so whatever it posts is delivered within the same
    // pause.
    s.waitSeconds = [this](double seconds) {
        pauses.push_back(seconds);
        clock.advanceMs(static_cast<std::int64_t>(seconds * 1000));
        if (onPause)
            onPause(seconds);
        QCoreApplication::processEvents();
    };
    s.endProgram = [this] { ended = true; };
    s.anotherCopyRunning = [] { return false; };
    s.appFolder = folder.appFolder();
    s.statusClearMs = 50;
    return s;
}

std::unique_ptr<converter::frmMain> ConverterHarness::makeWindow()
{
    return std::make_unique<converter::frmMain>(services());
}

void ConverterHarness::select(converter::frmMain& window, const QString& path)
{
    // The answer must be set before the click, which asks for the path.
    platform::CommonDialog::setNextAnswer(path);
    window.btnSelectPath_Click();
}

void makeCurrentDatabase(const ConverterFolder& folder)
{
    sampledb::SampleOptions options;
    options.version = QStringLiteral("2.9.7");
    sampledb::createSampleDatabase(folder.currentDb(), options);
}

void ConverterRunTest::SetUp()
{
    makeCurrentDatabase(folder);
    window = harness.makeWindow();
}

QString ConverterRunTest::status() const
{
    return window->StatusBar->findPane(1001)->text();
}

}  // namespace testsupport
