#pragma once

#include "utilities/dialuphelp/frmDialUpErrors.h"

#include "support/LogReader.h"

#include <QList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A DialupHelp window over a folder of its own: <tmp>/Rovu/ is the server folder, <tmp>/app/
// the program folder with the log, <tmp>/run the lock folder. Ends and exits are counted, and
// what F1 would open is recorded.
class DialupHelpTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window started with that argument text (a null text: no arguments at all).
    std::unique_ptr<dialuphelp::frmDialUpErrors> open(const QString& argumentText);
    // The build's token, the server folder and a style name joined as the server writes them.
    QString launchLine(const QString& style = QString()) const;

    QString serverFolder() const { return m_dir.path() + QStringLiteral("/Rovu/"); }
    QString appFolder() const { return m_dir.path() + QStringLiteral("/app/"); }
    QList<LogRecord> records() const;
    // A skin file under the server folder whose colour group sets the window colour.
    void writeSkin(const QString& relative, const QString& group, const QString& windowColour) const;

    QTemporaryDir m_dir;
    int ends = 0;
    int exits = 0;
    QList<QUrl> opened;
};

// The text a description box shows for a table text: its lines, without the CR of CR LF.
QString shown(const QString& tableText);

}  // namespace testsupport
