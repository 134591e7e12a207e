#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The explanations of the dial-up error codes, kept as a data file carried inside the program.
namespace dialuphelp {

struct ErrorText {
    QString key;
    QString text;
};

// A constant table of keys and their texts; keys are unique.
class DialUpErrorTexts {
public:
    explicit DialUpErrorTexts(QList<ErrorText> rows);

    // The text of exactly that key, or nullptr.
    const QString* find(const QString& key) const;
    // In the data file's order: the numeric keys ascending, then the extended ones.
    const QList<ErrorText>& rows() const { return m_rows; }

private:
    QList<ErrorText> m_rows;
    QHash<QString, qsizetype> m_index;
};

// Reads the data file: UTF-8 lines; each row starts at a line "@@ <key>" and its text is the
// lines up to the next such line, joined with CR LF and kept as they stand (blanks at either
// end included). Lines before the first row are a comment. Throws PlatformError for a file that
// holds no row, a row without a key or a key given twice.
QList<ErrorText> parseErrorTexts(const QByteArray& utf8);

// The program's table, read from its resource on first use. Throws PlatformError when the
// resource is missing or malformed; the next call tries again.
const DialUpErrorTexts& errorTexts();

// The key that a code typed by the user stands for: lower case, every blank removed. Other
// white space stays, so it matches no key.
QString errorKey(const QString& code);

}  // namespace dialuphelp
