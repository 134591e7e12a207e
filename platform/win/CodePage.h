#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The system's single-byte "ANSI" code page, Windows-1256. Every text that crosses to a peer
// or a shared file goes through here. Farsi yeh (U+06CC) is written as Arabic yeh (U+064A) and
// Persian and Arabic-Indic digits as 0-9, their usual best fit; any other character the code
// page lacks becomes '?' (63).
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

// The code of one character in the code page (or of its best fit), 63 when it has none.
unsigned char ansiCode(QChar ch);
// The character of one code.
QChar ansiChar(unsigned char code);

}  // namespace platform
