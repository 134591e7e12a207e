#pragma once
// What the process tests of the programs with a window hand them to start.
#include <QFile>
#include <QString>
#include <QStringList>

// SendAgent's command line for a one-byte file written in the folder `folder`, pushed to port 9 of this machine,
// where nothing listens: nothing leaves the machine. Empty when the file could not be written.
inline QString sendAgentLineToNowhere(const QString& folder)
{
    const QString sent = folder + QStringLiteral("/sent.bin");
    QFile file(sent);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return {};
    return QStringList{QStringLiteral(ROVU_SENDAGENT_TOKEN),
                       QStringLiteral("127.0.0.1"),
                       sent,
                       QStringLiteral("64"),
                       QStringLiteral("9"),
                       QStringLiteral("/nowhere/"),
                       QString(),
                       QStringLiteral("St"),
                       QStringLiteral("C:\\In\\"),
                       QStringLiteral("False")}
        .join(QStringLiteral("**"));
}
