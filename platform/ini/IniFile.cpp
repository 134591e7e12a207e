#include "platform/ini/IniFile.h"

#include "platform/PlatformError.h"
#include "platform/win/CodePage.h"
#include "platform/win/PlainFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

// A settings file of a few hundred lines; a file far larger is none of ours, and is not read.
constexpr qint64 kMaxProfileBytes = qint64{16} * 1024 * 1024;
// How long a write waits for another writer's lock before it gives up.
constexpr int kLockPatienceMs = 2000;

struct Line {
    QByteArray text;  // without its line end
    QByteArray eol;   // "\r\n", "\n" or, for a last line without one, empty
};

// The file's text without the UTF-8 byte-order mark an editor may put before the first line: the
// mark is no part of that line, and taken for one it would hide a section named there.
QByteArray profileText(const QByteArray& file)
{
    static constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
    return file.startsWith(kUtf8Mark) ? file.mid(sizeof kUtf8Mark - 1) : file;
}

std::vector<Line> splitLines(const QByteArray& file)
{
    const QByteArray bytes = profileText(file);
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back({bytes.mid(start), QByteArray()});
            break;
        }
        const bool cr = nl > start && bytes[nl - 1] == '\r';
        lines.push_back({bytes.mid(start, nl - start - (cr ? 1 : 0)), cr ? QByteArrayLiteral("\r\n") : "\n"});
        start = nl + 1;
    }
    return lines;
}

// The name of a section header line.
std::optional<QString> sectionOf(const QByteArray& line)
{
    const QString t = fromAnsi(line).trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype end = t.indexOf(u']');
    return (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
}

// The key of an entry line.
std::optional<QString> keyOf(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return fromAnsi(line.left(eq)).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A name as the file holds it, in the code page: names that differ only in characters written
// alike are one name.
QString asWritten(const QString& name)
{
    return fromAnsi(toAnsi(name.trimmed()));
}

// Where a section and its entry stand in the lines; -1 for what is missing.
struct Place {
    int section = -1;
    int entry = -1;
    int lastOfSection = -1;  // last line of the section that is not blank
};

Place locate(const std::vector<Line>& lines, const QString& section, const QString& key)
{
    Place place;
    const QString wantSection = asWritten(section);
    const QString wantKey = asWritten(key);
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (const auto name = sectionOf(lines[i].text)) {
            if (place.section >= 0)
                break;  // the first section of the name is the one
            if (sameName(*name, wantSection))
                place.section = place.lastOfSection = i;
            continue;
        }
        if (place.section < 0)
            continue;
        if (!fromAnsi(lines[i].text).trimmed().isEmpty())
            place.lastOfSection = i;
        if (const auto k = keyOf(lines[i].text); k && sameName(*k, wantKey)) {
            place.entry = i;
            break;
        }
    }
    return place;
}

std::optional<QByteArray> readAll(const QString& fileName)
{
    try {
        return readPlainFile(fileName, kMaxProfileBytes);
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

QString valueIn(const QByteArray& bytes, const QString& section, const QString& key, const QString& defaultValue,
                int bufferChars)
{
    const qsizetype room = bufferChars > 0 ? bufferChars - 1 : 0;
    const std::vector<Line> lines = splitLines(bytes);
    const Place place = locate(lines, section, key);
    if (place.entry < 0)
        return defaultValue.left(room);
    const QByteArray& line = lines[place.entry].text;
    return fromAnsi(line.mid(line.indexOf('=') + 1)).trimmed().left(room);
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

}  // namespace

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferChars, const QString& fileName)
{
    const auto bytes = readAll(fileName);
    return valueIn(bytes ? *bytes : QByteArray(), section, key, defaultValue, bufferChars);
}

namespace {

// Why a write was refused; None when it was made.
enum class Refusal { None, ReadOnly, Owner, AccessList, Failed };

// Gives the copy in fd the access list of the file at path (the users and groups it lets in beside
// its owner, group and others), or none where the file has none. False when that cannot be done.
bool keepAccessList(const QByteArray& path, int fd)
{
    static constexpr char kAccessList[] = "system.posix_acl_access";
    const ssize_t size = ::getxattr(path.constData(), kAccessList, nullptr, 0);
    if (size < 0) {
        if (errno != ENODATA && errno != ENOTSUP)
            return false;
        // None to keep; the copy may have taken one from its folder.
        return ::fremovexattr(fd, kAccessList) == 0 || errno == ENODATA || errno == ENOTSUP;
    }
    QByteArray list(size, Qt::Uninitialized);
    const ssize_t read = ::getxattr(path.constData(), kAccessList, list.data(), static_cast<std::size_t>(size));
    return read >= 0 && ::fsetxattr(fd, kAccessList, list.constData(), static_cast<std::size_t>(read), 0) == 0;
}

// Readers take a line that starts with ";" or "#" for a comment, and one that starts with "[" for
// a section: a key may start with none of them.
bool breaksLines(const QString& key)
{
    return key.isEmpty() || key.startsWith(u'[') || key.startsWith(u';') || key.startsWith(u'#') ||
           key.contains(u'=') || hasLineBreak(key);
}

bool breaksFile(const QString& section, const QString& key, const QString& value)
{
    const QString s = section.trimmed();
    return s.isEmpty() || s.contains(u']') || hasLineBreak(s) || breaksLines(key.trimmed()) || hasLineBreak(value);
}

// The file's bytes with the entry set: every other line keeps its bytes. A byte-order mark before
// the first line is not written back: it says the text is UTF-8, and the text written here is in
// the code page, as every reader of the file, the server among them, takes it.
QByteArray withEntry(const QByteArray& bytes, const QString& section, const QString& key, const QString& value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    std::vector<Line> lines = splitLines(bytes);
    QByteArray eol = "\r\n";
    for (const Line& line : lines)
        if (!line.eol.isEmpty()) {
            eol = line.eol;
            break;
        }

    const Place place = locate(lines, s, k);
    if (place.entry >= 0) {
        Line& line = lines[place.entry];
        line.text = line.text.left(line.text.indexOf('=') + 1) + toAnsi(value);
    } else {
        const Line entry{toAnsi(k + u'=' + value), eol};
        const std::size_t at = place.section >= 0 ? place.lastOfSection + 1 : lines.size();
        if (at == lines.size() && !lines.empty() && lines.back().eol.isEmpty())
            lines.back().eol = eol;
        if (place.section >= 0) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        } else {
            lines.push_back({toAnsi(u'[' + s + u']'), eol});
            lines.push_back(entry);
        }
    }

    QByteArray out;
    for (const Line& line : lines)
        out += line.text + line.eol;
    return out;
}

// Puts `out` in the place of the file, which `held` describes.
Refusal replaceFile(const QString& fileName, const struct stat& held, const QByteArray& out)
{
    const QByteArray encoded = QFile::encodeName(fileName);
    // A file we may not write stays as it is, even where its folder would let us replace it;
    // one that nobody may write is read-only also to root, whom access() lets through.
    if (::access(encoded.constData(), W_OK) != 0 || (held.st_mode & 0222) == 0)
        return Refusal::ReadOnly;
    // Only ever replaced whole: the file in place is the one copy of what it holds, and a writer
    // stopped between emptying it and filling it again would lose all of it.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return Refusal::Failed;
    // The replacement must be the same file to its readers: its owner, group, mode and access
    // list say who may read and write it, and handing it to us could lock them out. A copy we
    // cannot give them all is not written (the destructor drops it). They are given even where
    // they seem ours already: a folder may give its new files its own group.
    const int fd = static_cast<int>(file.handle());
    if (::fchown(fd, held.st_uid, held.st_gid) != 0)
        return Refusal::Owner;
    if (::fchmod(fd, held.st_mode & 07777) != 0)
        return Refusal::Failed;
    if (!keepAccessList(encoded, fd))
        return Refusal::AccessList;
    if (file.write(out) != out.size() || !file.commit())
        return Refusal::Failed;
    return Refusal::None;
}

QString reasonOf(Refusal refusal)
{
    switch (refusal) {
    case Refusal::ReadOnly:
        return QStringLiteral(": it is read-only");
    case Refusal::Owner:
        return QStringLiteral(": it belongs to another user or group, which a copy written in its place could not keep");
    case Refusal::AccessList:
        return QStringLiteral(": a copy written in its place could not keep its access list");
    default:
        return QString();
    }
}

[[noreturn]] void refuse(const QString& fileName, const QString& reason)
{
    throw PlatformError(errnum::Fail, QStringLiteral("IniFile"),
                        QStringLiteral("Unable to write to %1%2").arg(fileName, reason));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

LockedProfile::LockedProfile(QString fileName) : m_fileName(std::move(fileName))
{
    const QByteArray encoded = QFile::encodeName(m_fileName);
    const QDeadlineTimer patience(kLockPatienceMs);
    for (;;) {
        std::unique_ptr<PlainFile> file;
        try {
            file = std::make_unique<PlainFile>(m_fileName, PlainFile::Mode::ReadOrCreate);
        } catch (const PlatformError& e) {
            refuse(m_fileName, QStringLiteral(" (%1)").arg(e.description()));
        }
        // Never waited on for good: a writer that keeps the lock must not stall the program.
        while (::flock(file->handle(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                refuse(m_fileName,
                       QStringLiteral(": it cannot be locked (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
            if (patience.hasExpired())
                refuse(m_fileName, QStringLiteral(": another writer holds its lock"));
            QThread::msleep(2);
        }
        // Another writer may have put a new copy in its place while we waited for the lock: that
        // copy is the file now, and the one locked here is nobody's.
        struct stat named {};
        if (::fstat(file->handle(), &m_held) != 0 || ::stat(encoded.constData(), &named) != 0 ||
            !sameFile(m_held, named)) {
            if (patience.hasExpired())
                refuse(m_fileName, QStringLiteral(": it keeps being replaced"));
            continue;
        }
        try {
            m_bytes = file->readAll(kMaxProfileBytes);
        } catch (const PlatformError& e) {
            refuse(m_fileName, QStringLiteral(" (%1)").arg(e.description()));
        }
        m_made = file->created();
        m_file = std::move(file);
        return;
    }
}

LockedProfile::~LockedProfile()
{
    // A file made only to be locked, and never written, is taken away again: nothing was there.
    struct stat named {};
    if (m_made && !m_written && ::stat(QFile::encodeName(m_fileName).constData(), &named) == 0 &&
        sameFile(named, m_held) && named.st_size == 0)
        ::unlink(QFile::encodeName(m_fileName).constData());
    // Closing the file ends the lock.
}

QString LockedProfile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    return valueIn(m_bytes, section, ident, defaultValue, kProfileValueBuffer);
}

QStringList LockedProfile::keys(const QString& section) const
{
    QStringList found;
    const QString wanted = asWritten(section);
    bool inSection = false;
    for (const Line& line : splitLines(m_bytes)) {
        if (const auto name = sectionOf(line.text)) {
            if (inSection)
                break;  // the first section of the name is the one
            inSection = sameName(*name, wanted);
        } else if (const auto key = keyOf(line.text); inSection && key) {
            found.append(*key);
        }
    }
    return found;
}

void LockedProfile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    if (breaksFile(section, ident, value))
        refuse(m_fileName, QString());
    const QByteArray out = withEntry(m_bytes, section, ident, value);
    if (const Refusal refusal = replaceFile(m_fileName, m_held, out); refusal != Refusal::None)
        refuse(m_fileName, reasonOf(refusal));
    m_bytes = out;
    m_written = true;
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& fileName)
{
    if (breaksFile(section, key, value))
        return false;
    try {
        LockedProfile(fileName).WriteString(section, key, value);
        return true;
    } catch (const PlatformError&) {
        return false;
    }
}

QString IniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    return GetPrivateProfileString(section, ident, defaultValue, kProfileValueBuffer, m_fileName);
}

void IniFile::WriteString(const QString& section, const QString& ident, const QString& value) const
{
    if (breaksFile(section, ident, value))
        refuse(m_fileName, QString());
    LockedProfile(m_fileName).WriteString(section, ident, value);
}

}  // namespace platform
