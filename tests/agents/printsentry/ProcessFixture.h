#pragma once

#include "support/RuntimeFolderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

// The built PrintSentry copied into a program folder of its own, with a lock folder of its own
// (the test's runtime folder, which the copies inherit) and, unless a test says otherwise, a print
// server address where nothing answers.
class ProcessFixture : public RuntimeFolderTest {
protected:
    void SetUp() override
    {
        RuntimeFolderTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        app = dir.path() + QStringLiteral("/Rovu/PrintSentry/");
        ASSERT_TRUE(QDir().mkpath(app));
        exe = app + QStringLiteral("PrintSentry");
        ASSERT_TRUE(QFile::copy(QStringLiteral(PRINTSENTRY_EXE), exe));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CUPS_SERVER"), dir.filePath(QStringLiteral("no-server.sock")));
    }

    void TearDown() override
    {
        for (auto& p : started)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        RuntimeFolderTest::TearDown();
    }

    QProcess& start(const QStringList& args)
    {
        started.push_back(std::make_unique<QProcess>());
        QProcess& p = *started.back();
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(exe, args);
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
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

    QTemporaryDir dir;
    QString app;
    QString exe;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> started;
};

}  // namespace testsupport
