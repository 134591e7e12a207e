#pragma once

#include "support/ProcessTest.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace testsupport {

// The built PrintSentry copied into a program folder of its own and, unless a test says
// otherwise, a print server address where nothing answers.
class ProcessFixture : public ProcessTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        app = m_dir.path() + QStringLiteral("/Rovu/PrintSentry/");
        installProgram(QStringLiteral(PRINTSENTRY_EXE), QStringLiteral("Rovu/PrintSentry/PrintSentry"));
        m_env.insert(QStringLiteral("CUPS_SERVER"), m_dir.filePath(QStringLiteral("no-server.sock")));
    }

    static bool endedCleanly(QProcess& p, int withinMs)
    {
        return p.waitForFinished(withinMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString endSignal() const { return app + QStringLiteral("SentryEnd.dll"); }
    QString countsFile() const { return app + QStringLiteral("stpjbs.dll"); }
    static void touch(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QString app;
};

}  // namespace testsupport
