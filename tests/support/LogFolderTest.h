#pragma once

#include "common/ErrorLog.h"
#include "support/LogReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

// A test whose error log goes to a folder of its own, read back with records().
class LogFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        common::setLogFolder(m_dir.path() + u'/');
    }
    void TearDown() override { common::setLogFolder(QString()); }

    QList<LogRecord> records() const { return readErrorLog(common::logFilePath()); }

    QTemporaryDir m_dir;
};

}  // namespace testsupport
