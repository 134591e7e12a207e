#include "platform/win/CodePage.h"

#include <QHash>

namespace platform {
namespace {

// Unicode of the bytes 0x80..0xFF; the lower half is ASCII.
constexpr char16_t kHighHalf[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039, 0x0152,
    0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x06A9, 0x2122,
    0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1,
    0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D,
    0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639,
    0x063A, 0x0640, 0x0641, 0x0642, 0x0643, 0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4,
    0x064F, 0x0650, 0x00F7, 0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

// The code of every character written, the usual best fit of the Persian characters the code page
// lacks among them: Farsi yeh as Arabic yeh, Persian and Arabic-Indic digits as ASCII digits
// (keheh, U+06A9, is in the code page itself).
const QHash<char16_t, unsigned char>& reverseTable()
{
    static const QHash<char16_t, unsigned char> table = [] {
        QHash<char16_t, unsigned char> t;
        for (int i = 0; i < 128; ++i)
            t.insert(kHighHalf[i], static_cast<unsigned char>(0x80 + i));
        t.insert(0x06CC, t.value(0x064A));
        for (char16_t d = 0; d < 10; ++d) {
            t.insert(static_cast<char16_t>(0x06F0 + d), static_cast<unsigned char>('0' + d));
            t.insert(static_cast<char16_t>(0x0660 + d), static_cast<unsigned char>('0' + d));
        }
        return t;
    }();
    return table;
}

}  // namespace

unsigned char ansiCode(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80)
        return static_cast<unsigned char>(u);
    const auto& table = reverseTable();
    const auto it = table.constFind(u);
    return it == table.constEnd() ? '?' : it.value();
}

QChar ansiChar(unsigned char code)
{
    return code < 0x80 ? QChar(code) : QChar(kHighHalf[code - 0x80]);
}

QByteArray toAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // A surrogate pair is one character the code page lacks: one '?', not two.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(static_cast<char>(ansiCode(ch)));
    }
    return out;
}

QString fromAnsi(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes)
        out.append(ansiChar(static_cast<unsigned char>(b)));
    return out;
}

}  // namespace platform
