/*
 * Turns the program's arguments into a launch record and a save folder. The arguments are joined
 * into one byte string, split at the separator and trimmed. Bytes become text only field by field,
 * so a folder name that does not decode can still be kept as bytes. The folder text is then made
 * to end in a separator, so a file name can be appended directly.
 */
#include "transfer/recvagent/LaunchLine.h"

#include "transfer/recvagent/FolderName.h"
#include "transfer/recvagent/RoundHalfEven.h"
#include "transfer/recvagent/frmFileReciverTexts.h"

#include "common/Trim.h"
#include "common/Val.h"

#include "platform/win/Paths.h"

#include <QFile>
#include <QList>

namespace recvagent {
namespace {

// Blanks removed at both ends, as trimBlanks does for a text.
QByteArray trimBlankBytes(const QByteArray& bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && bytes.at(from) == ' ')
        ++from;
    while (to > from && bytes.at(to - 1) == ' ')
        --to;
    return bytes.mid(from, to - from);
}

}  // namespace

QByteArray argumentBytes(int argc, const char* const* argv)
{
    QByteArray text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        // Blanks inside an argument and between arguments look the same afterwards, so a folder
        // name with single blanks survives without quotes.
        text += argv[i];
    }
    return text;
}

std::optional<Launch> readLaunchLine(const QByteArray& argumentBytes, const QString& token)
{
    // The separator and the blanks are ASCII: no byte of a longer character is either.
    const QList<QByteArray> fields = argumentBytes.split(texts::LaunchSeparator.at(0).toLatin1());
    // A trailing separator counts: token*80* has three fields and gives an empty saveField.
    if (fields.size() < 3 || common::trimBlanks(QFile::decodeName(fields.at(0))) != token)
        return std::nullopt;
    Launch launch;
    launch.portField = common::trimBlanks(QFile::decodeName(fields.at(1)));
    launch.port = roundHalfEven(common::leadingNumber(launch.portField).value_or(0.0));
    const QByteArray saveBytes = trimBlankBytes(fields.at(2));
    if (const std::optional<QString> name = nameFromBytes(saveBytes))
        launch.saveField = *name;
    else
        launch.unkeptSaveField = saveBytes;
    return launch;
}

QString folderWithSeparator(const QString& text)
{
    // A text that already ends in a separator now has two there, which the loop folds into one.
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
    // Tested before a separator is added: an empty text would otherwise become the separator
    // alone.
    if (field.isEmpty())
        return appFolder + texts::DefaultSaveFolder.toString() + platform::PathSeparator;
    return folderWithSeparator(field);
}

}  // namespace recvagent
