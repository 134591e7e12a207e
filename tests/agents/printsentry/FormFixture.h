/*
 * Runs the form with no real printer, clock or name service: jobs come from an in-memory spooler,
 * time from a fake clock and reverse names from a hash, in a temporary folder that is removed with
 * the fixture. SetUp makes the folder and two printers but no form, so a derived fixture can still
 * fill reverseNames before it calls create. A test then drives the form and reads the outcome back
 * from the counts file, the rows and the error log.
 */
#pragma once

#include "agents/printsentry/TForm1.h"

#include "platform/spooler/MemorySpooler.h"
#include "support/FakeClock.h"
#include "support/LogReader.h"

#include "common/ErrorLog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// The form over an in-memory spooler, in a program folder of its own, started with the token.
class FormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The lock folder, private as a runtime folder must be.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
        appFolder = dir.path() + u'/';
        spooler.addPrinter(QStringLiteral("PDF"));
        spooler.addPrinter(QStringLiteral("Laser"));
    }

    // Can be called again after form.reset(), over the same folder, spooler and clock. A failed
    // ASSERT leaves only this function, so a caller that must stop wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void create()
    {
        printsentry::TForm1Services services;
        services.spooler = &spooler;
        services.clock = &clock;
        services.arguments = {QStringLiteral("PrintSentry"), printsentry::LaunchToken()};
        services.appFolder = appFolder;
        // The hash is copied here: names added to reverseNames after create do not reach this
        // form. An address without an entry gives an empty text.
        services.lookup = [names = reverseNames](const QString& address) { return names.value(address); };
        form = std::make_unique<printsentry::TForm1>(services);
        form->FormCreate();
        ASSERT_FALSE(form->endRequested());
    }

    static platform::JobInfo2 job(std::uint32_t id, const QString& machine, std::uint32_t status,
                                  std::uint32_t total = 1, std::uint32_t printed = 0,
                                  std::optional<std::int16_t> copies = 1)
    {
        platform::JobInfo2 j;
        j.JobId = id;
        j.pMachineName = machine;
        j.pDocument = QStringLiteral("doc %1").arg(id);
        j.Status = status;
        j.TotalPages = total;
        j.PagesPrinted = printed;
        j.dmCopies = copies;
        j.Submitted = QDateTime(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC);
        return j;
    }

    void poll(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            form->Timer1Timer();
    }

    QString countsPath() const { return appFolder + QStringLiteral("stpjbs.dll"); }
    QByteArray counts() const
    {
        QFile f(countsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void putCounts(const QByteArray& bytes) const
    {
        QFile f(countsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList rowIds() const
    {
        QStringList ids;
        for (const printsentry::JobRow& row : form->lv1)
            ids << QString::number(row.jobId);
        return ids;
    }
    QList<LogRecord> records() const { return readErrorLog(common::logFilePath()); }

    QTemporaryDir dir;
    QString appFolder;
    platform::MemorySpooler spooler;
    FakeClock clock;
    QHash<QString, QString> reverseNames;
    // Declared last so that it is destroyed first, while the spooler and clock it was given
    // pointers to still exist.
    std::unique_ptr<printsentry::TForm1> form;
};

}  // namespace testsupport
