// Creates keyed sample cafe databases for tests, benchmarks and the demo folder.
#include "tools/SampleDatabase.h"

#include "converter/core/RovuDatabase.h"
#include "converter/tables/ConverterTable.h"
#include "platform/PlatformError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

constexpr int kMaxRows = 100000;
constexpr int kMaxBigRows = 5000000;
constexpr int kMaxVersionLength = 32;

const char* const kUsage =
    "usage: make_sample_db current <file> [--version 2.9.7] [--rows N] [--force]\n"
    "       make_sample_db old <file> [--version 2.9.5] [--rows N] [--guests N]\n"
    "                      [--big-table <table> --big-rows M] [--full-columns] [--no-user-codes] [--force]\n";

// Returns 2 for a bad command line, while file and database failures return 1, so a script can
// tell them apart. main() makes these checks before it creates or removes anything on disk.
int usageError(const QString& message)
{
    std::fprintf(stderr, "make_sample_db: %s\n%s", qPrintable(message), kUsage);
    return 2;
}

// Nothing the tool prints may show the database password, whatever a lower layer put in a message.
QString scrubbed(QString message)
{
    // An empty password is skipped, because replacing an empty string would insert the stars
    // throughout the text.
    const QString password = converter::RovuDbPassword();
    if (!password.isEmpty())
        message.replace(password, QStringLiteral("***"));
    return message;
}

// Reads the option as a whole number from 0 to max, both included. With max 100000, "100000" is
// accepted while "100001", "-1" and "12x" give std::nullopt; toInt() also clears ok when the
// number does not fit an int.
std::optional<int> count(const QCommandLineParser& parser, const QCommandLineOption& option, int max)
{
    bool ok = false;
    const int n = parser.value(option).toInt(&ok);
    if (!ok || n < 0 || n > max)
        return std::nullopt;
    return n;
}

bool isConverterTable(const QString& name)
{
    for (const converter::TableSpec* spec : converter::allTableSpecs()) {
        if (spec->table == name)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    // Lets -rows stand for --rows instead of being split into the short options r, o, w and s.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show the usage."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("tblAppInfo.AppVer."),
                                     QStringLiteral("text"));
    // The default of 3 lets count() read this option even when it is not given. --guests and
    // --big-rows have no default and are read only once they are known to be set.
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Rows per table."), QStringLiteral("N"),
                                  QStringLiteral("3"));
    const QCommandLineOption guests(QStringLiteral("guests"), QStringLiteral("Rows of tblGuestUsers."),
                                    QStringLiteral("N"));
    const QCommandLineOption bigTable(QStringLiteral("big-table"), QStringLiteral("One table made large."),
                                      QStringLiteral("table"));
    const QCommandLineOption bigRows(QStringLiteral("big-rows"), QStringLiteral("Rows of the big table."),
                                     QStringLiteral("M"));
    const QCommandLineOption fullColumns(QStringLiteral("full-columns"), QStringLiteral("Every listed column."));
    const QCommandLineOption noUserCodes(QStringLiteral("no-user-codes"),
                                         QStringLiteral("Guests without gUserCode and gNationalCode."));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replace an existing file."));
    parser.addOptions({help, version, rows, guests, bigTable, bigRows, fullColumns, noUserCodes, force});
    parser.addPositionalArgument(QStringLiteral("kind"), QStringLiteral("current or old"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the database file to create"));

    // parse() only reports an error, where process() would print it and end the program itself;
    // this way the usage text and exit code 2 come from usageError().
    if (!parser.parse(app.arguments()))
        return usageError(parser.errorText());
    // Tested before the positional arguments, so --help works without a kind and a file.
    if (parser.isSet(help)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return usageError(QStringLiteral("expected a kind and a file"));

    sampledb::SampleOptions options;
    const QString& kind = positional.at(0);
    if (kind == u"current") {
        options.flavour = sampledb::Flavour::Current;
        // These are refused rather than silently ignored; --version, --rows and --force apply to
        // both kinds.
        for (const QCommandLineOption* oldOnly : {&guests, &bigTable, &bigRows, &fullColumns, &noUserCodes}) {
            if (parser.isSet(*oldOnly))
                return usageError(QStringLiteral("--%1 is for old databases only").arg(oldOnly->names().first()));
        }
    } else if (kind == u"old") {
        options.flavour = sampledb::Flavour::Old;
    } else {
        return usageError(QStringLiteral("unknown kind \"%1\"").arg(kind));
    }

    // A version given on the command line wins even when it is empty, so an empty one reaches the
    // check below and is refused instead of turning into the default.
    options.version = parser.isSet(version)                       ? parser.value(version)
                      : options.flavour == sampledb::Flavour::Old ? QStringLiteral("2.9.5")
                                                                  : QStringLiteral("2.9.7");
    if (options.version.isEmpty() || options.version.size() > kMaxVersionLength)
        return usageError(QStringLiteral("--version wants a text of 1 to %1 characters").arg(kMaxVersionLength));

    const std::optional<int> rowCount = count(parser, rows, kMaxRows);
    if (!rowCount)
        return usageError(QStringLiteral("--rows wants a number from 0 to %1").arg(kMaxRows));
    options.rows = *rowCount;
    // Without --guests the field keeps the value SampleOptions gave it.
    if (parser.isSet(guests)) {
        const std::optional<int> n = count(parser, guests, kMaxRows);
        if (!n)
            return usageError(QStringLiteral("--guests wants a number from 0 to %1").arg(kMaxRows));
        options.guests = *n;
    }
    // True when exactly one of the two is given; neither or both may pass.
    if (parser.isSet(bigTable) != parser.isSet(bigRows))
        return usageError(QStringLiteral("--big-table and --big-rows go together"));
    if (parser.isSet(bigTable)) {
        options.bigTable = parser.value(bigTable);
        if (!isConverterTable(options.bigTable))
            return usageError(QStringLiteral("--big-table: \"%1\" is not a converter table").arg(options.bigTable));
        const std::optional<int> n = count(parser, bigRows, kMaxBigRows);
        if (!n)
            return usageError(QStringLiteral("--big-rows wants a number from 0 to %1").arg(kMaxBigRows));
        options.bigRows = *n;
    }
    options.old.fullColumns = parser.isSet(fullColumns);
    options.old.noUserCodes = parser.isSet(noUserCodes);

    const QString& file = positional.at(1);
    const QFileInfo target(file);
    if (file.isEmpty())
        return usageError(QStringLiteral("the file name is empty"));
    if (!target.dir().exists()) {
        std::fprintf(stderr, "make_sample_db: no folder %s\n", qPrintable(QDir::toNativeSeparators(target.path())));
        return 1;
    }
    // exists() follows a link and is false when the link's target is gone, so isSymLink() is asked
    // as well. A link or a folder is refused even with --force.
    if (target.exists() || target.isSymLink()) {
        if (!target.isFile() || target.isSymLink()) {
            std::fprintf(stderr, "make_sample_db: %s is not a plain file; not replaced\n", qPrintable(file));
            return 1;
        }
        if (!parser.isSet(force)) {
            std::fprintf(stderr, "make_sample_db: %s exists; pass --force to replace it\n", qPrintable(file));
            return 1;
        }
    }

    // Built beside the target and moved over it only when complete, so a failure leaves no half database.
    const QString partial = target.absoluteFilePath() + QStringLiteral(".partial");
    // For cafe.db the partial file is cafe.db.partial in the same folder, which keeps the rename
    // below within one folder. An interrupted run may have left one; usually there is none, so the
    // result is ignored.
    QFile::remove(partial);
    try {
        const long long written = sampledb::createSampleDatabase(partial, options);
        // QFile::rename() does not overwrite, so the old file has to go first. This happens only
        // after the build has succeeded: a failed build leaves the old database as it was.
        if (target.exists() && !QFile::remove(file))
            throw std::runtime_error("cannot remove the existing file");
        if (!QFile::rename(partial, file))
            throw std::runtime_error("cannot move the new database into place");
        std::printf("make_sample_db: wrote %s (%s, version %s, %lld rows)\n", qPrintable(file), qPrintable(kind),
                    qPrintable(options.version), written);
        return 0;
    } catch (const platform::PlatformError& e) {
        std::fprintf(stderr, "make_sample_db: %s: %s\n", qPrintable(scrubbed(e.source())),
                     qPrintable(scrubbed(e.description())));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_db: %s\n", qPrintable(scrubbed(QString::fromLocal8Bit(e.what()))));
    }
    // Reached only after an exception, since success returns inside the try block. A build that
    // stopped midway may also leave a journal beside the database, named with -journal added.
    QFile::remove(partial);
    QFile::remove(partial + QStringLiteral("-journal"));
    return 1;
}
