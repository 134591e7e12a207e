#pragma once

#include <QString>

#include <optional>

namespace recvagent {

// What the launch line gives: "token*port*save folder", further fields ignored.
struct Launch {
    std::int64_t port = 0;  // not checked here: the listener refuses what it cannot use
    QString saveField;      // field 2, trimmed
};

// The fields, or nothing when there are fewer than three or field 0 is not the token.
std::optional<Launch> readLaunchLine(const QString& argumentText, const QString& token);

// `text` followed by the separator, then every pair of separators folded into one, left to
// right: a folder that ends in exactly one separator.
QString folderWithSeparator(const QString& text);

// The save folder of a launch field: the program's "RecvFiles" folder for a blank field.
QString saveFolderFromField(const QString& field, const QString& appFolder);

}  // namespace recvagent
