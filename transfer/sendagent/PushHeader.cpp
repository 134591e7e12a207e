/*
 * Builds the two byte pieces that announce a file, and words the reason when it cannot be
 * announced. For 1500 bytes, "C:\In" and "a.txt" they are "1500," and "C*\In<>a.txt:".
 */
#include "transfer/sendagent/PushHeader.h"

#include "platform/win/CodePage.h"

namespace sendagent {

QByteArray pushHeaderSize(std::int32_t fileLen)
{
    return QByteArray::number(fileLen) + ',';
}

QByteArray pushHeaderNames(const QString& destText, const QString& fileName)
{
    QString dest = destText;
    dest.replace(u':', u'*');
    return platform::toAnsi(dest + QStringLiteral("<>") + fileName + u':');
}

QString pushRefusal(std::int64_t fileLen, const QString& fileName)
{
    if (fileLen > kMaxFileLen)
        return QStringLiteral("The file is too large to send: %1 bytes").arg(fileLen);
    if (fileName.isEmpty())
        return QStringLiteral("No file name to send");
    // Only the destination has its colons replaced, so a colon in the name must be refused here.
    if (fileName.contains(u':'))
        return QStringLiteral("A file name that holds \":\" cannot be sent: %1").arg(fileName);
    return QString();
}

}  // namespace sendagent
