#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A file the program did not create this moment, opened so that whatever stands at its name can
// neither stall nor swamp the program: without waiting (a named pipe opened for reading waits
// for a writer, a device may wait too), close-on-exec, and only when it is a regular file. Throws
// PlatformError: errnum::FileNotFound when nothing is at the name, errnum::PathFileAccess when
// what is there is no regular file or cannot be opened; the description names the path and why.
class PlainFile {
public:
    enum class Mode {
        Read,
        ReadOrCreate,    // an existing file, or a new, empty one made by this open
        Append,          // an existing file only
        AppendOrCreate,  // an existing file, or a new one made by this open
    };

    PlainFile(const QString& path, Mode mode);
    ~PlainFile();
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    const QString& path() const { return m_path; }
    int handle() const { return m_fd; }
    bool created() const { return m_created; }  // made by this open

    // The whole file, read from its start. A file of more than maxBytes is refused unread, so a
    // huge file costs no memory; throws PlatformError (errnum::PathFileAccess).
    QByteArray readAll(qint64 maxBytes) const;
    // Writes every byte at the end of the file; throws PlatformError when it cannot.
    void append(const QByteArray& bytes) const;

private:
    [[noreturn]] void fail(const QString& why) const;

    QString m_path;
    int m_fd = -1;
    bool m_created = false;
};

// The bytes of the regular file at path, at most maxBytes of them; throws as PlainFile does.
QByteArray readPlainFile(const QString& path, qint64 maxBytes);

}  // namespace platform
