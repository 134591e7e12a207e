#pragma once

#include "FakeStation.h"

#include "transfer/sendagent/frmFileSender.h"

#include "support/LogFolderTest.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace testsupport {

// A file of `size` bytes whose content shows where each byte came from.
inline QByteArray fileBytes(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 31 + i / 251) % 256);
    return b;
}

inline int closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// SendAgent's window started with a launch line against a fake station, in a folder of its own.
class SendAgentTest : public LogFolderTest {
protected:
    static constexpr const char* kToken = "Test Token Abcde";

    struct Launch {
        QString file;  // full path
        QString chunk = QStringLiteral("7");
        int port = 0;  // 0: the fake station's
        QString dest = QStringLiteral("C:\\Down\\");
        QString hidden = QStringLiteral("False");
        QString theme;  // no skin, so no record about its files
        QString station = QStringLiteral("Station 3");
        int timerMs = 20;
        // The fake station keeps its connection after the last byte: a short wait for its end.
        int endOfStreamWaitMs = 200;
        int stallMs = sendagent::layout::StallMs;
    };

    QString writeFile(const QString& name, qsizetype size)
    {
        QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fileBytes(size));
        return path;
    }

    QString lineFor(const Launch& l)
    {
        return QStringList{QString::fromLatin1(kToken),
                           QStringLiteral("127.0.0.1"),
                           l.file,
                           l.chunk,
                           QString::number(l.port ? l.port : station.port()),
                           m_dir.path() + u'/',
                           l.theme,
                           l.station,
                           l.dest,
                           l.hidden}
            .join(QStringLiteral("**"));
    }

    std::unique_ptr<sendagent::frmFileSender> start(const Launch& l)
    {
        sendagent::frmFileSenderServices s;
        s.arguments = QStringList{QStringLiteral("SendAgent"), lineFor(l)};
        s.token = QString::fromLatin1(kToken);
        s.endProgram = [this] { ++ends; };
        s.sleepMs = [this](int ms) { sleeps.push_back(ms); };
        s.appFolder = m_dir.path() + u'/';
        s.timerIntervalMs = l.timerMs;
        s.endOfStreamWaitMs = l.endOfStreamWaitMs;
        s.stallMs = l.stallMs;
        return std::make_unique<sendagent::frmFileSender>(s);
    }

    static QByteArray header(qsizetype size, const char* destAndName)
    {
        return QByteArray::number(size) + ',' + destAndName + ':';
    }

    bool waitForEnd(const sendagent::frmFileSender& form, int ms = 10000)
    {
        return testsupport::waitUntil([&] { return form.ended(); }, ms);
    }

    FakeStation station;
    int ends = 0;
    std::vector<int> sleeps;
};

}  // namespace testsupport
