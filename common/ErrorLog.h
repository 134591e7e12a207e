#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

// modErrorHandler: the scrambled error log that every tool with a log appends to.
namespace common {

// Fixed per program, set once at start: the label of line 1 and the folder of "ErrLog.vtxlog".
// An empty folder means the process's current directory.
void setLogTool(const QString& toolLabel);
void setLogFolder(const QString& folder);
QString logFilePath();

// The build's six-letter key, the same in every tool and in whatever reads the logs.
QString logKey();

// The labels that begin lines 1 to 7 of a record, in order, and the marker that ends every line.
inline constexpr const char* kLogLabels[] = {"Project Name = ", "Class = ",          "Sub-Func = ",   "ErrNum = ",
                                             "ErrSource = ",    "ErrDescription = ", "Date & time = "};
inline constexpr const char* kLogLineMarker = "##VTXNewLine##";

// Line 7's date and time forms.
inline constexpr const char* kLogDateFormat = "M/d/yyyy";
inline constexpr const char* kLogTimeFormat = "h:mm:ss AP";

// Appends one eight-line record. Never fails towards its caller and never logs about itself; a
// log that takes no record (a folder the user cannot write, a log that is no usable file, a full
// disk) is said on the standard error with its path and the reason, once until the reason changes.
// A log folder that does not exist is not said.
void WriteErrorLog(std::int32_t errNum, const QString& errSource, const QString& errDescription, const QString& subFunc,
                   const QString& className);

// One record as it was trapped, the moment of its line 7 included.
struct ErrorLogEntry {
    std::int32_t errNum = 0;
    QString errSource;
    QString errDescription;
    QString subFunc;
    QString className;
    QDateTime at;
};

// WriteErrorLog's own step: appends the record whole or leaves the log as it was, and answers
// whether the record is in the file. One that found no room (a full disk) can be tried again.
bool appendErrorLog(const ErrorLogEntry& entry);

// Each code-page character plus the key's code sum plus its 1-based position, brought into
// 1..255 by repeated subtraction of 255. One byte per character.
QByteArray ScrambleLogLine(const QString& line, const QString& key);
// The inverse, for whatever reads a log.
QString UnscrambleLogLine(const QByteArray& scrambled, const QString& key);

}  // namespace common
