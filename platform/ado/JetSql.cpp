/*
 * Matches only the head of a Jet DELETE and keeps the text behind it as it is: "delete * from t
 * WHERE a=1" becomes "DELETE FROM t WHERE a=1".
 */
#include "platform/ado/JetSql.h"

#include <QRegularExpression>

namespace platform::ado {

QString translateJetSql(const QString& jetSql)
{
    static const QRegularExpression deleteAll(QStringLiteral("^\\s*DELETE\\s*\\*\\s*FROM\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = deleteAll.match(jetSql);
    if (!match.hasMatch())
        return jetSql;
    return QStringLiteral("DELETE FROM") + jetSql.mid(match.capturedEnd());
}

}  // namespace platform::ado
