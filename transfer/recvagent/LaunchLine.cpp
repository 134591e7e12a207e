#include "transfer/recvagent/LaunchLine.h"

#include "transfer/recvagent/RoundHalfEven.h"
#include "transfer/recvagent/frmFileReciverTexts.h"

#include "common/Trim.h"
#include "common/Val.h"

#include "platform/win/Paths.h"

#include <QStringList>

namespace recvagent {

std::optional<Launch> readLaunchLine(const QString& argumentText, const QString& token)
{
    const QStringList fields = argumentText.split(texts::LaunchSeparator.toString());
    if (fields.size() < 3 || common::trimBlanks(fields.at(0)) != token)
        return std::nullopt;
    Launch launch;
    launch.port = roundHalfEven(common::leadingNumber(common::trimBlanks(fields.at(1))).value_or(0.0));
    launch.saveField = common::trimBlanks(fields.at(2));
    return launch;
}

QString folderWithSeparator(const QString& text)
{
    const QString joined = text + platform::PathSeparator;
    QString folded;
    folded.reserve(joined.size());
    for (qsizetype i = 0; i < joined.size(); ++i) {
        folded += joined.at(i);
        if (joined.at(i) == platform::PathSeparator && i + 1 < joined.size() &&
            joined.at(i + 1) == platform::PathSeparator)
            ++i;  // the pair becomes one; the next pair starts after it
    }
    return folded;
}

QString saveFolderFromField(const QString& field, const QString& appFolder)
{
    if (field.isEmpty())
        return appFolder + texts::DefaultSaveFolder.toString() + platform::PathSeparator;
    return folderWithSeparator(field);
}

}  // namespace recvagent
