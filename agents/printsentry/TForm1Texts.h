#pragma once

#include <QStringView>

#include <array>
#include <cstdint>

// Every text PrintSentry names or writes, once.
namespace printsentry::texts {

inline constexpr QStringView FormCaption = u"Drevik Print Job Monitor";
// The single-instance mutex; the server knows the program by it.
inline constexpr QStringView MutexName = u"Drevik Dadir Rovu Print Job Manager";
inline constexpr QStringView EndSignalFile = u"SentryEnd.dll";
inline constexpr QStringView CountsFile = u"stpjbs.dll";
inline constexpr QStringView CountsSection = u"pjc";
inline constexpr QStringView MissingTotal = u"0";

// A client whose key would be empty is counted under this one; a character that would break
// the counts file's lines becomes KeyStandIn.
inline constexpr QStringView NamelessClient = u"_";
inline constexpr char16_t KeyStandIn = u'_';

// The status words, in the order they are written (not the order of their bits).
struct StatusWord {
    std::uint32_t bit;
    QStringView word;
};
inline constexpr std::array<StatusWord, 15> StatusWords = {{
    {0x2, u"ERROR "},
    {0x1, u"PAUSED "},
    {0x4, u"DELETING "},
    {0x8, u"SPOOLING "},
    {0x10, u"PRINTING "},
    {0x20, u"OFFLINE "},
    {0x40, u"PAPEROUT "},
    {0x80, u"PRINTED "},
    {0x1000, u"COMPLETE "},
    {0x100, u"DELETED "},
    {0x200, u"BLOCKED_DEVQ "},
    {0x400, u"USER_INTERVENTION "},
    {0x800, u"RESTART "},
    {0x2000, u"RETAINED "},
    {0x4000, u"RENDERING_LOCALLY "},
}};

// The error log's labels, for the few things the program records.
inline constexpr QStringView LogTool = u"PrintSentry";
inline constexpr QStringView FormClass = u"Form | TForm1";

}  // namespace printsentry::texts
