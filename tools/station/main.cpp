// A stand-in for the client program of a cafe station, for demos, benchmarks and tests:
//   station receive [--port N] [--bind ADDR|any] [--folder DIR | --discard] [--once] [--keep-open]
//                   [--port-file FILE] [--rate KIB] [--talk N] [--reset-unread BYTES] [--end-then-reset]
//                   [--shut-at-once] [--read-after MS] [--reset-after BYTES] [--rcvbuf BYTES]
//       takes pushes (size "," destination "<>" name ":" bytes) and stores each file in DIR;
//       prints "listening <port>" first, then one line per push that ends; --rate reads at most
//       KIB KiB a second per push, so that a demo's progress can be watched; --talk writes a byte
//       back after every N reads of a push, as a client program that answers would; --reset-unread
//       leaves the last BYTES of a push unread once they have arrived and resets the connection
//       (0: after reading every byte); --end-then-reset ends its stream after the last byte and
//       resets the connection 100 ms later; --shut-at-once shuts its sending side as it takes the
//       connection, --read-after reads nothing for MS, --reset-after resets once BYTES of the file
//       were read, --rcvbuf sets the system's receive buffer (and so the window it offers).
//   station upload --host H --port N --file F [--name NAME] [--chunk BYTES] [--stop-after BYTES]
//                  [--bind ADDR]
//       uploads F (size "," name ":" bytes) from ADDR and waits for the receiver to close the
//       connection.
#include "tools/station/PushReceiver.h"
#include "tools/station/Upload.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <stdexcept>

namespace {

int usage(const QString& why)
{
    std::fputs(qPrintable(QStringLiteral("station: %1\nusage: station receive|upload [options] (see --help)\n").arg(why)),
               stderr);
    return 2;
}

std::int64_t number(const QCommandLineParser& p, const QString& name, std::int64_t fallback)
{
    if (!p.isSet(name))
        return fallback;
    bool ok = false;
    const std::int64_t n = p.value(name).toLongLong(&ok);
    if (!ok || n < 0)
        throw std::invalid_argument(QStringLiteral("--%1 wants a number").arg(name).toStdString());
    return n;
}

int receive(QCoreApplication& app, const QCommandLineParser& p)
{
    station::PushReceiver::Options o;
    o.folder = p.value(QStringLiteral("folder"));
    o.discard = p.isSet(QStringLiteral("discard"));
    o.once = p.isSet(QStringLiteral("once"));
    o.keepOpen = p.isSet(QStringLiteral("keep-open"));
    o.rateKib = number(p, QStringLiteral("rate"), 0);
    o.talkEvery = number(p, QStringLiteral("talk"), 0);
    o.resetUnread = number(p, QStringLiteral("reset-unread"), -1);
    o.endThenReset = p.isSet(QStringLiteral("end-then-reset"));
    o.shutAtOnce = p.isSet(QStringLiteral("shut-at-once"));
    o.readAfterMs = number(p, QStringLiteral("read-after"), 0);
    o.resetAfter = number(p, QStringLiteral("reset-after"), -1);
    o.rcvbuf = number(p, QStringLiteral("rcvbuf"), 0);
    if (o.folder.isEmpty() == !o.discard)
        return usage(QStringLiteral("receive wants either --folder or --discard"));
    station::PushReceiver receiver(o);
    const QString bind = p.isSet(QStringLiteral("bind")) ? p.value(QStringLiteral("bind")) : QStringLiteral("127.0.0.1");
    const int port = receiver.listen(bind, static_cast<int>(number(p, QStringLiteral("port"), 0)));
    std::printf("listening %d\n", port);
    std::fflush(stdout);
    if (p.isSet(QStringLiteral("port-file"))) {
        QFile f(p.value(QStringLiteral("port-file")));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(port) + '\n') < 0)
            throw std::runtime_error("cannot write the port file");
    }
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A cafe station's stand-in: receives pushes, uploads files."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("receive or upload"));
    for (const auto& [name, value, help] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"port", "N", "TCP port (receive: 0 picks a free one)"},
             {"bind", "ADDR", "receive: address to listen on, or any (default 127.0.0.1); upload: to connect from"},
             {"folder", "DIR", "where received files are stored"},
             {"discard", "", "count received bytes, store nothing"},
             {"once", "", "quit after the first push has ended (exit code 0 when stored)"},
             {"keep-open", "", "leave the connection open after the last byte"},
             {"port-file", "FILE", "also write the port listened on to FILE"},
             {"rate", "KIB", "read at most KIB KiB a second per push (receive)"},
             {"talk", "N", "write one byte back after every N reads of a push (receive)"},
             {"reset-unread", "BYTES", "reset each push with its last BYTES arrived but unread (receive)"},
             {"end-then-reset", "", "end the stream after the last byte, then reset (receive)"},
             {"shut-at-once", "", "shut the sending side as soon as a connection is taken (receive)"},
             {"read-after", "MS", "read nothing of a push for MS milliseconds (receive)"},
             {"reset-after", "BYTES", "reset a push once BYTES of its file were read (receive)"},
             {"rcvbuf", "BYTES", "the system's receive buffer of each push (receive)"},
             {"host", "H", "host to upload to"},
             {"file", "F", "file to upload"},
             {"name", "NAME", "file name sent in the header"},
             {"chunk", "BYTES", "bytes per write (default 65536)"},
             {"stop-after", "BYTES", "close the connection after that many bytes of content"},
         }) {
        if (*value)
            p.addOption(
                QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value)));
        else
            p.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help)));
    }
    p.process(app);
    const QStringList args = p.positionalArguments();
    if (args.size() != 1)
        return usage(QStringLiteral("one mode, receive or upload"));
    try {
        if (args[0] == u"receive")
            return receive(app, p);
        if (args[0] == u"upload") {
            station::UploadOptions o;
            o.host = p.value(QStringLiteral("host"));
            o.port = static_cast<int>(number(p, QStringLiteral("port"), 0));
            o.file = p.value(QStringLiteral("file"));
            o.name = p.value(QStringLiteral("name"));
            o.source = p.value(QStringLiteral("bind"));
            o.chunk = number(p, QStringLiteral("chunk"), o.chunk);
            o.stopAfter = p.isSet(QStringLiteral("stop-after")) ? number(p, QStringLiteral("stop-after"), 0) : -1;
            if (o.host.isEmpty() || o.port <= 0 || o.file.isEmpty())
                return usage(QStringLiteral("upload wants --host, --port and --file"));
            return station::upload(o);
        }
    } catch (const std::exception& e) {
        return usage(QString::fromStdString(e.what()));
    }
    return usage(QStringLiteral("unknown mode ") + args[0]);
}
