#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

// Files as the tests of RecvAgent look at them.
namespace recvtest {

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The names in a folder, hidden ones (an upload's unfinished file) included.
inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The names in a folder as the system gives them, in bytes, hidden ones included.
inline QList<QByteArray> rawEntries(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names.append(entry->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder named by bytes that may be no text at all: the test's temporary folder could not
// remove it by its name, so it goes, empty, with this.
class RawFolder {
public:
    explicit RawFolder(QByteArray path) : m_path(std::move(path)) { m_made = ::mkdir(m_path.constData(), 0700) == 0; }
    ~RawFolder()
    {
        if (m_made)
            ::rmdir(m_path.constData());
    }
    RawFolder(const RawFolder&) = delete;
    RawFolder& operator=(const RawFolder&) = delete;
    bool made() const { return m_made; }

private:
    QByteArray m_path;
    bool m_made = false;
};

}  // namespace recvtest
