// Shows error logs as text: read_errlog <ErrLog.vtxlog>...
// Each line as the program wrote it, a record's lines ending with its line of dashes; a log that
// ends in bytes no line decodes from (a record cut short) says how many.
#include "tools/errlog/ErrorLogFile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList paths = app.arguments().mid(1);
    if (paths.isEmpty()) {
        std::fputs("usage: read_errlog <ErrLog.vtxlog>...\n", stderr);
        return 2;
    }
    int rc = 0;
    for (const QString& path : paths) {
        if (paths.size() > 1)
            std::printf("==> %s <==\n", qPrintable(path));
        QString why;
        const std::optional<QByteArray> bytes = errlog::readLogBytes(path, &why);
        if (!bytes) {
            std::fprintf(stderr, "read_errlog: %s: %s\n", qPrintable(path), qPrintable(why));
            rc = 1;
            continue;
        }
        const errlog::DecodedLog log = errlog::decodeLog(*bytes);
        for (const QString& line : log.lines)
            std::printf("%s\n", line.toUtf8().constData());
        if (log.undecodedBytes > 0) {
            std::fprintf(stderr, "read_errlog: %s: the last %lld bytes are no whole line\n", qPrintable(path),
                         static_cast<long long>(log.undecodedBytes));
            rc = 1;
        }
    }
    return rc;
}
