/*
 * Converts folder names between text and the bytes the system takes, and checks each conversion by
 * reversing it: a result counts only when the way back gives the starting value.
 */
#include "transfer/recvagent/FolderName.h"

#include <QFile>

namespace recvagent {

std::optional<QString> nameFromBytes(const QByteArray& bytes)
{
    // Bytes that are not UTF-8 decode to replacement characters, which give other bytes back.
    const QString name = QFile::decodeName(bytes);
    if (bytes.contains('\0') || QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

bool keepsItsName(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    return !bytes.contains('\0') && QFile::decodeName(bytes) == name;
}

QString escapedBytes(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto code = static_cast<unsigned char>(b);
        // The backslash is escaped as well, as \x5c, so that each backslash in the result starts
        // an escape.
        if (code >= 0x20 && code < 0x7F && code != '\\')
            text += QLatin1Char(b);
        else
            text += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
    }
    return text;
}

}  // namespace recvagent
