#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace recvagent {

// What the launch line gives: "token*port*save folder", further fields ignored.
struct Launch {
    std::int64_t port = 0;  // not checked here
    QString portField;      // field 1, trimmed: what a record of a port that is none quotes
    QString saveField;      // field 2, trimmed
    // Field 2's bytes when they name no folder that a text can name to the system again (bytes
    // that are not UTF-8): saveField is empty then, and the launch line gives no save folder.
    std::optional<QByteArray> unkeptSaveField;
};

// The program's arguments after its name, joined with single blanks, as the system gives them.
QByteArray argumentBytes(int argc, const char* const* argv);

// The fields, or nothing when there are fewer than three or field 0 is not the token.
std::optional<Launch> readLaunchLine(const QByteArray& argumentBytes, const QString& token);

// `text` followed by the separator, then every pair of separators folded into one, left to
// right: a folder that ends in exactly one separator.
QString folderWithSeparator(const QString& text);

// The save folder of a launch field: the program's "RecvFiles" folder for a blank field.
QString saveFolderFromField(const QString& field, const QString& appFolder);

}  // namespace recvagent
