/*
 * Turns the embedded text resource into a lookup table of error explanations. On first use
 * errorTexts() reads the resource, parseErrorTexts() splits it into rows and checks them, and the
 * table's constructor indexes the rows by key. Typed codes go through errorKey() first, because
 * find() compares keys exactly.
 */
#include "utilities/dialuphelp/DialUpErrorTexts.h"

#include "platform/PlatformError.h"

#include <QFile>
#include <QStringDecoder>

#include <memory>

namespace dialuphelp {
namespace {

const QString kResource = QStringLiteral(":/dialuphelp/DialUpErrorTexts.txt");
constexpr QStringView kRowMarker = u"@@ ";

[[noreturn]] void badFile(const QString& description)
{
    throw platform::PlatformError(platform::errnum::BadFileFormat, QStringLiteral("DialUpErrorTexts"), description);
}

}  // namespace

DialUpErrorTexts::DialUpErrorTexts(QList<ErrorText> rows) : m_rows(std::move(rows))
{
    // The index holds positions in m_rows, so the rows must not be reordered or removed
    // afterwards. A repeated key would point to its last row; parseErrorTexts refuses such input.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows[i].key, i);
}

const QString* DialUpErrorTexts::find(const QString& key) const
{
    const auto it = m_index.constFind(key);
    // The pointer leads into m_rows and is good only as long as this table lives.
    return it == m_index.constEnd() ? nullptr : &m_rows[*it].text;
}

QList<ErrorText> parseErrorTexts(const QByteArray& utf8)
{
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString whole = decode(utf8);
    // The decoder converts when its result becomes a QString, so the error state means something
    // only after that line.
    if (decode.hasError())
        badFile(QStringLiteral("The error texts are not UTF-8."));

    QList<ErrorText> rows;
    QStringList lines;
    auto finishRow = [&] {
        // Collected lines belong to the row opened last. For "@@ 600", "A", "B", "@@ 601" the
        // second marker gives row 600 the text A, CR LF, B.
        if (!rows.isEmpty())
            rows.last().text = lines.join(QStringLiteral("\r\n"));
        lines.clear();
    };
    QHash<QString, bool> seen;
    for (QString line : whole.split(u'\n')) {
        // A file checked out with CR LF line ends reads the same.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.startsWith(kRowMarker)) {
            lines.append(line);
            continue;
        }
        finishRow();
        // The key is taken as written. One with a capital or a blank could never equal what
        // errorKey() returns.
        const QString key = line.mid(kRowMarker.size());
        if (key.isEmpty())
            badFile(QStringLiteral("A row of the error texts has no key."));
        if (seen.contains(key))
            badFile(QStringLiteral("The error texts hold the key %1 twice.").arg(key));
        seen.insert(key, true);
        rows.append({key, QString()});
    }
    // The file's own last line end belongs to no text.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // No marker follows the last row, so its text is stored here.
    finishRow();
    if (rows.isEmpty())
        badFile(QStringLiteral("The error texts hold no row."));
    return rows;
}

const DialUpErrorTexts& errorTexts()
{
    static std::unique_ptr<DialUpErrorTexts> table;
    if (!table) {
        QFile file(kResource);
        if (!file.open(QIODevice::ReadOnly))
            throw platform::PlatformError(platform::errnum::FileNotFound, QStringLiteral("DialUpErrorTexts"),
                                          QStringLiteral("The error texts are missing: %1").arg(kResource));
        // The pointer is set only once parsing has succeeded, so an exception leaves it empty.
        table = std::make_unique<DialUpErrorTexts>(parseErrorTexts(file.readAll()));
    }
    return *table;
}

QString errorKey(const QString& code)
{
    // For example, "E 12" becomes "e12".
    QString key = code.toLower();
    key.remove(u' ');
    return key;
}

}  // namespace dialuphelp
