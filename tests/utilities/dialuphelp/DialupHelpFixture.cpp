/*
 * Gives each test a window over temporary folders and puts the process-wide settings back
 * afterwards. SetUp makes the folders and redirects the lock folder and the help opener, open()
 * builds a window whose endings are merely counted, and records() reads back what it logged. A
 * window must not outlive its fixture, since its callbacks write to the fixture's counters.
 */
#include "DialupHelpFixture.h"

#include "common/ErrorLog.h"
#include "platform/forms/HelpFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

void DialupHelpTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QDir().mkpath(serverFolder());
    QDir().mkpath(appFolder());
    QDir().mkpath(m_dir.path() + QStringLiteral("/run"));
    // A lock folder of its own, so that parallel tests never see each other's copy.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path() + QStringLiteral("/run")));
    platform::setHelpOpener([this](const QUrl& url) {
        opened.append(url);
        return true;
    });
}

void DialupHelpTest::TearDown()
{
    // The opener holds a pointer to this fixture, so it is cleared before the fixture goes away.
    platform::setHelpOpener({});
    platform::setHelpFile(QString());
    common::setLogFolder(QString());
}

std::unique_ptr<dialuphelp::frmDialUpErrors> DialupHelpTest::open(const QString& argumentText)
{
    dialuphelp::frmDialUpErrorsServices s;
    s.arguments = QStringList{QStringLiteral("DialupHelp")};
    // Null and empty differ here: a null text adds no argument, an empty one adds an empty
    // argument.
    if (!argumentText.isNull())
        s.arguments->append(argumentText);
    s.appFolder = appFolder();
    s.endProgram = [this] { ++ends; };
    s.exitProcess = [this] { ++exits; };
    return std::make_unique<dialuphelp::frmDialUpErrors>(std::move(s));
}

QString DialupHelpTest::launchLine(const QString& style) const
{
    return QStringLiteral(ROVU_DIALUPHELP_TOKEN "*") + serverFolder() + u'*' + style;
}

QList<LogRecord> DialupHelpTest::records() const
{
    return readErrorLog(appFolder() + QStringLiteral("ErrLog.vtxlog"));
}

void DialupHelpTest::writeSkin(const QString& relative, const QString& group, const QString& windowColour) const
{
    const QString path = serverFolder() + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // Appending lets several colour groups share one skin file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(QStringLiteral("[%1]\nWindow=%2\n\n").arg(group, windowColour).toUtf8());
}

QString shown(const QString& tableText)
{
    QString text = tableText;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace testsupport
