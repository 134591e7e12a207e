// Sets one entry again and again, as whatever user it is started as, for the tests that write a
// file of another user:
//   ProfileWriter <file> <section> <key> <count>
// writes the values 1 to count (count 0: without end). It says "written" or "refused" after each
// write, and at the end the reason of the last refusal. Exit code 0 when every write was made, 1
// when one was refused, 2 for wrong arguments.
#include "platform/PlatformError.h"
#include "platform/ini/IniFile.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const platform::IniFile ini(QString::fromLocal8Bit(argv[1]));
    const QString section = QString::fromLocal8Bit(argv[2]);
    const QString key = QString::fromLocal8Bit(argv[3]);
    const long long count = QByteArray(argv[4]).toLongLong();
    QString refusal;
    for (long long i = 1; count == 0 || i <= count; ++i) {
        try {
            ini.WriteString(section, key, QString::number(i));
            std::puts("written");
        } catch (const platform::PlatformError& e) {
            refusal = e.description();
            std::puts("refused");
        }
        std::fflush(stdout);
    }
    if (refusal.isEmpty())
        return 0;
    std::puts(refusal.toLocal8Bit().constData());
    return 1;
}
