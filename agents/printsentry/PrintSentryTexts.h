#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace printsentry {

inline const QString kFormCaption = QStringLiteral("Drevik Print Job Monitor");
// The single-instance mutex; the server knows the program by it.
inline const QString kMutexName = QStringLiteral("Drevik Dadir Rovu Print Job Manager");
inline const QString kEndSignalFile = QStringLiteral("SentryEnd.dll");
inline const QString kCountsFile = QStringLiteral("stpjbs.dll");
inline const QString kCountsSection = QStringLiteral("pjc");
inline const QString kMissingTotal = QStringLiteral("0");

// A client whose key would be empty is counted under this one; a character that would break
// the counts file's lines becomes kKeyStandIn.
inline const QString kNamelessClient = QStringLiteral("_");
inline constexpr char16_t kKeyStandIn = u'_';

// The status words, in the order they are written (not the order of their bits).
struct StatusWord {
    std::uint32_t bit;
    const char* word;
};
inline constexpr std::array<StatusWord, 15> kStatusWords = {{
    {0x2, "ERROR "},
    {0x1, "PAUSED "},
    {0x4, "DELETING "},
    {0x8, "SPOOLING "},
    {0x10, "PRINTING "},
    {0x20, "OFFLINE "},
    {0x40, "PAPEROUT "},
    {0x80, "PRINTED "},
    {0x1000, "COMPLETE "},
    {0x100, "DELETED "},
    {0x200, "BLOCKED_DEVQ "},
    {0x400, "USER_INTERVENTION "},
    {0x800, "RESTART "},
    {0x2000, "RETAINED "},
    {0x4000, "RENDERING_LOCALLY "},
}};

// The error log's labels, for the few things the program records.
inline const QString kLogTool = QStringLiteral("PrintSentry");
inline const QString kFormClass = QStringLiteral("Form | TForm1");

}  // namespace printsentry
