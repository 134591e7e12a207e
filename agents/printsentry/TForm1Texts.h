#pragma once

#include <QStringView>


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

// The status words, each ending in its blank; the job table writes them in its own order.
inline constexpr QStringView StatusError = u"ERROR ";
inline constexpr QStringView StatusPaused = u"PAUSED ";
inline constexpr QStringView StatusDeleting = u"DELETING ";
inline constexpr QStringView StatusSpooling = u"SPOOLING ";
inline constexpr QStringView StatusPrinting = u"PRINTING ";
inline constexpr QStringView StatusOffline = u"OFFLINE ";
inline constexpr QStringView StatusPaperOut = u"PAPEROUT ";
inline constexpr QStringView StatusPrinted = u"PRINTED ";
inline constexpr QStringView StatusComplete = u"COMPLETE ";
inline constexpr QStringView StatusDeleted = u"DELETED ";
inline constexpr QStringView StatusBlockedDevq = u"BLOCKED_DEVQ ";
inline constexpr QStringView StatusUserIntervention = u"USER_INTERVENTION ";
inline constexpr QStringView StatusRestart = u"RESTART ";
inline constexpr QStringView StatusRetained = u"RETAINED ";
inline constexpr QStringView StatusRenderingLocally = u"RENDERING_LOCALLY ";

// The error log's labels, for the few things the program records.
inline constexpr QStringView LogTool = u"PrintSentry";
inline constexpr QStringView FormClass = u"Form | TForm1";

}  // namespace printsentry::texts
