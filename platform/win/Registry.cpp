/*
 * Answers registry opens and value queries from a text export. RegOpenKeyExA parses the whole file
 * into a Hive, copies the wanted key's values into g_keys and returns a number for them.
 * RegQueryValueExA answers from that copy, so an open key keeps the values it had when opened;
 * queries directly on HKEY_LOCAL_MACHINE read the file again. Parsing goes from joined lines to
 * key headers to typed value bytes. One mutex guards the handle table and its counter.
 */
#include "platform/win/Registry.h"

#include "platform/PlatformError.h"
#include "platform/win/CodePage.h"
#include "platform/win/PlainFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <cstring>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace platform {
namespace {

// A registry export of a few keys is small; a larger file is no hive of ours.
constexpr qint64 kMaxFileBytes = qint64{16} * 1024 * 1024;
constexpr std::uint32_t kWow64Views = 0x0300;  // KEY_WOW64_64KEY | KEY_WOW64_32KEY: one view here

// Holds the bytes as a query copies them out: texts with their NUL, numbers low byte first, hex
// lists as written.
struct Value {
    std::uint32_t type = REG_NONE;
    QByteArray bytes;
};

// Keys and value names compare in any letter case; the maps hold the case-folded forms.
using Values = QHash<QString, Value>;
using Hive = QHash<QString, Values>;

QString fold(const QString& text)
{
    return text.toCaseFolded();
}

// "A\\B\\" and "a\\b" name the same key.
QString normalKey(const QString& path)
{
    QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    return fold(parts.join(u'\\'));
}

// The text of a quoted string that starts at `pos`, with \\ and \" undone; pos moves past it.
bool readQuoted(const QString& line, qsizetype& pos, QString& text)
{
    if (pos >= line.size() || line.at(pos) != u'"')
        return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        const QChar ch = line.at(pos);
        if (ch == u'"') {
            ++pos;
            return true;
        }
        // Only a doubled backslash or a backslash before a quote is an escape; before other
        // characters it stays in the text.
        const bool escape = ch == u'\\' && pos + 1 < line.size() &&
                            (line.at(pos + 1) == u'\\' || line.at(pos + 1) == u'"');
        text += escape ? line.at(++pos) : ch;
    }
    return false;
}

bool readHexBytes(QStringView list, QByteArray& bytes)
{
    bytes.clear();
    const QString compact = list.toString().remove(u' ').remove(u'\t');
    // An empty list is a valid value of no bytes, whereas an empty item between commas makes the
    // whole line invalid.
    if (compact.isEmpty())
        return true;
    for (const QString& item : compact.split(u',')) {
        bool ok = false;
        const uint byte = item.toUInt(&ok, 16);
        // An item such as 100 parses as hex but does not fit in a byte.
        if (!ok || item.size() > 2)
            return false;
        bytes.append(static_cast<char>(byte));
    }
    return true;
}

// One `name=data` line; false for a line that is no value or removes one.
bool parseValueLine(const QString& line, QString& name, Value& value)
{
    qsizetype pos = 0;
    // The default value is stored under the empty name, which is how a query with an empty
    // valueName finds it.
    if (line.startsWith(u'@')) {
        name.clear();
        pos = 1;
    } else if (!readQuoted(line, pos, name)) {
        return false;
    }
    while (pos < line.size() && line.at(pos).isSpace())
        ++pos;
    if (pos >= line.size() || line.at(pos) != u'=')
        return false;
    const QString data = line.mid(pos + 1).trimmed();

    if (data.startsWith(u'"')) {
        qsizetype at = 0;
        QString text;
        if (!readQuoted(data, at, text) || at != data.size())
            return false;
        value.type = REG_SZ;
        value.bytes = toAnsi(text);
        // The NUL must count in the size that queries report: the text ab takes 3 bytes.
        value.bytes.append('\0');
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = data.mid(6);
        bool ok = false;
        const uint number = digits.toUInt(&ok, 16);
        // The length is checked too, because nine digits with leading zeros would still parse.
        if (!ok || digits.size() > 8)
            return false;
        value.type = REG_DWORD;
        value.bytes.resize(4);
        // Low byte first, whatever the host's byte order: dword:00000102 becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            value.bytes[i] = static_cast<char>((number >> (8 * i)) & 0xff);
        return true;
    }
    if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        qsizetype colon = data.indexOf(u':');
        if (colon < 0)
            return false;
        const QString kind = data.left(colon).toLower();
        if (kind == QLatin1String("hex")) {
            value.type = REG_BINARY;
        } else if (kind.startsWith(QLatin1String("hex(")) && kind.endsWith(u')')) {
            bool ok = false;
            // Takes what stands between the parentheses, as a hex number: hex(b) gives type 11,
            // REG_QWORD.
            value.type = kind.mid(4, kind.size() - 5).toUInt(&ok, 16);
            if (!ok)
                return false;
        } else {
            return false;
        }
        return readHexBytes(QStringView(data).mid(colon + 1), value.bytes);
    }
    return false;  // "-" removes a value; anything else is not understood
}

// The export's lines, a trailing "\" joining a line with the next.
QStringList logicalLines(const QString& text)
{
    QStringList lines;
    QString pending;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!pending.isEmpty())
            line = line.trimmed();
        if (line.endsWith(u'\\') && !line.trimmed().startsWith(u'[')) {
            line.chop(1);
            pending += line;
            continue;
        }
        lines.append(pending + line);
        pending.clear();
    }
    if (!pending.isEmpty())
        lines.append(pending);
    return lines;
}

Hive parseHive(const QByteArray& fileBytes)
{
    Hive hive;
    QByteArray bytes = fileBytes;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QStringList lines = logicalLines(QString::fromUtf8(bytes));

    qsizetype i = 0;
    while (i < lines.size() && lines.at(i).trimmed().isEmpty())
        ++i;
    // Without this exact first line the hive stays empty and lacks even the root entry, so opening
    // the root with an empty subKey fails too.
    if (i >= lines.size() || lines.at(i).trimmed() != QLatin1String("REGEDIT4"))
        return hive;

    const QString root = QStringLiteral("HKEY_LOCAL_MACHINE");
    // Points into hive, where an insertion may move entries. It stays valid because this loop adds
    // keys only at a header, which sets it anew.
    Values* current = nullptr;  // null under a key of another root or a removal
    for (++i; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            current = nullptr;
            // A header without its closing bracket leaves current null, so the values below it are
            // dropped and not added to the previous key.
            if (!line.endsWith(u']'))
                continue;
            const QString path = line.mid(1, line.size() - 2);
            if (path.compare(root, Qt::CaseInsensitive) == 0)
                current = &hive[QString()];
            else if (path.startsWith(root + u'\\', Qt::CaseInsensitive))
                current = &hive[normalKey(path.mid(root.size() + 1))];
            continue;
        }
        QString name;
        Value value;
        // When a name comes twice under one key, in any letter case, the later value replaces the
        // earlier.
        if (current && parseValueLine(line, name, value))
            current->insert(fold(name), value);
    }

    // A key that the file names implies every key above it.
    const QStringList named = hive.keys();
    // Walks a copy of the keys, as the loop inserts into hive. From software\a\b it adds
    // software\a, then software.
    for (const QString& key : named) {
        qsizetype cut = key.lastIndexOf(u'\\');
        while (cut > 0) {
            const QString parent = key.left(cut);
            if (!hive.contains(parent))
                hive.insert(parent, {});
            cut = parent.lastIndexOf(u'\\');
        }
    }
    // Keeps the root's own values or gives it an empty set, so the root can be opened in any
    // parsed file.
    hive.insert(QString(), hive.value(QString()));
    return hive;
}

// Only root may be able to change a file that says which programs are started.
bool onlyRootCanChangeOne(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Nothing is cached between calls. Every failure yields an empty hive, so callers see a missing
// key and no separate read error.
Hive loadHive()
{
    const QString path = registryFilePath();
    if (qEnvironmentVariableIsEmpty("ROVU_REGISTRY_FILE") && !onlyRootCanChange(path))
        return parseHive(QByteArray());
    try {
        return parseHive(readPlainFile(path, kMaxFileBytes));
    } catch (const PlatformError& e) {
        // The hive counts as empty, as for a file nobody may trust; the reason goes where a
        // program without a log of its own can still show it.
        if (e.number() != errnum::FileNotFound)
            qWarning("%s", qUtf8Printable(e.description()));
        return parseHive(QByteArray());
    }
}

// An open key's folded full path, from which further opens go on, and its values as copied at the
// open.
struct OpenKey {
    QString path;
    Values values;
};

std::mutex g_mutex;
std::map<HKEY, OpenKey> g_keys;
// Counts up with each successful open, so a number just closed is not handed out again at once; 0
// is left to mean no key.
HKEY g_nextHandle = 0x100;

// The path of a root handle, or false for a handle that is neither predefined nor open.
bool basePath(HKEY root, QString& path)
{
    if (root == HKEY_LOCAL_MACHINE) {
        path.clear();
        return true;
    }
    const auto it = g_keys.find(root);
    if (it == g_keys.end())
        return false;
    path = it->second.path;
    return true;
}

QString joinPath(const QString& base, const QString& sub)
{
    QString tail = normalKey(sub);
    if (base.isEmpty())
        return tail;
    return tail.isEmpty() ? base : base + u'\\' + tail;
}

}  // namespace

QString registryFilePath()
{
    const QString chosen = qEnvironmentVariable("ROVU_REGISTRY_FILE");
    return chosen.isEmpty() ? QString::fromLatin1(kSystemRegistryFile) : chosen;
}

bool onlyRootCanChange(const QString& path)
{
    // The folder counts as well, since whoever can write to it can put another file under the same
    // name.
    return onlyRootCanChangeOne(path) && onlyRootCanChangeOne(QFileInfo(path).absolutePath());
}

std::int32_t RegOpenKeyExA(HKEY root, const QByteArray& subKey, std::uint32_t /*options*/, std::uint32_t samDesired,
                           HKEY& result)
{
    result = 0;
    // Any subset of the KEY_READ bits passes. A request of 0x20006 leaves 0x0006 over and is
    // refused.
    if ((samDesired & ~(KEY_READ | kWow64Views)) != 0)
        return ERROR_ACCESS_DENIED;
    std::lock_guard lock(g_mutex);
    QString base;
    if (!basePath(root, base))
        return ERROR_INVALID_HANDLE;
    const QString path = joinPath(base, fromAnsi(subKey));
    // A key below an open one is looked up in the file as it is now, not as it was when the parent
    // was opened.
    const Hive hive = loadHive();
    const auto found = hive.constFind(path);
    if (found == hive.constEnd())
        return ERROR_FILE_NOT_FOUND;
    result = g_nextHandle++;
    g_keys[result] = OpenKey{path, found.value()};
    return ERROR_SUCCESS;
}

std::int32_t RegQueryValueExA(HKEY key, const QByteArray& valueName, std::uint32_t& type, char* data,
                              std::uint32_t& dataSize)
{
    std::lock_guard lock(g_mutex);
    Values rootValues;
    const Values* values = nullptr;
    if (key == HKEY_LOCAL_MACHINE) {
        // The loaded hive is a temporary, so its root values are kept in a local that outlives the
        // lookup.
        rootValues = loadHive().value(QString());
        values = &rootValues;
    } else if (const auto it = g_keys.find(key); it != g_keys.end()) {
        values = &it->second.values;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    const auto found = values->constFind(fold(fromAnsi(valueName)));
    if (found == values->constEnd())
        return ERROR_FILE_NOT_FOUND;
    const Value& value = found.value();
    type = value.type;
    const auto size = static_cast<std::uint32_t>(value.bytes.size());
    // The buffer size is saved before dataSize is overwritten. With room for 4 and a value of 6
    // bytes, the caller gets type, size 6 and ERROR_MORE_DATA, and can retry with a larger buffer.
    const std::uint32_t room = dataSize;
    dataSize = size;
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (size > room)
        return ERROR_MORE_DATA;
    std::memcpy(data, value.bytes.constData(), size);
    return ERROR_SUCCESS;
}

std::int32_t RegCloseKey(HKEY key)
{
    // The predefined root has no entry in g_keys, so closing it changes nothing and may be
    // repeated.
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    std::lock_guard lock(g_mutex);
    return g_keys.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace platform
