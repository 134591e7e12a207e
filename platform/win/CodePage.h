#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The system's single-byte "ANSI" code page, Windows-1256. Every text that crosses to a peer
// or a shared file goes through here; a character the code page lacks becomes '?' (63).
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

// The code of one character in the code page, 63 when it has none.
unsigned char ansiCode(QChar ch);
// The character of one code.
QChar ansiChar(unsigned char code);

}  // namespace platform
