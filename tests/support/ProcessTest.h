#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

// A test that runs a built program as a process. It has a folder of its own (m_dir) holding a
// private lock folder (m_runtime, the programs' $XDG_RUNTIME_DIR, so tests running at once never
// meet each other's copies) and, after installProgram, a copy of the program in the folder where
// it keeps its log and signal files. Processes run on the offscreen platform; those the fixture
// owns are killed at the end of the test if they still run.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_runtime = m_dir.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(m_runtime));
        // Private, as a runtime folder must be.
        ASSERT_TRUE(
            QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    }

    void TearDown() override
    {
        for (const auto& p : m_started)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    // Copies the built program to `relativePath` under the test's folder (its folders made) and
    // makes it the program that start() runs.
    void installProgram(const QString& built, const QString& relativePath)
    {
        m_exe = m_dir.filePath(relativePath);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(m_exe).absolutePath()));
        ASSERT_TRUE(QFile::copy(built, m_exe));
    }

    // Starts the program in `p` with the test's environment.
    void start(QProcess& p, const QStringList& arguments)
    {
        p.setProcessEnvironment(m_env);
        p.start(m_exe, arguments);
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // Starts the program in a process the fixture owns.
    QProcess& start(const QStringList& arguments)
    {
        QProcess& p = *m_started.emplace_back(std::make_unique<QProcess>());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        start(p, arguments);
        return p;
    }

    QTemporaryDir m_dir;
    QString m_runtime;
    QString m_exe;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_started;
};

}  // namespace testsupport
