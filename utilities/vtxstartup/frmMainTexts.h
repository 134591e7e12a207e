#pragma once

#include <QStringView>

// Every text the strip shows or writes, once.
namespace vtxstartup::texts {

inline constexpr QStringView Caption = u"Form1";
inline constexpr QStringView DesignLabel = u"------------";
inline constexpr QStringView CountdownBefore = u"Drevik Dadir Rovu Will Be Run After ";
inline constexpr QStringView CountdownAfter = u" Seconds";
inline constexpr QStringView StartNow = u"Drevik Dadir Rovu Start Now...";

inline constexpr QStringView ServerFile = u"Drevik Dadir Rovu.exe";

inline constexpr QStringView ToolLabel = u"VTX Server_StartUp";
inline constexpr QStringView ClassLabel = u"Form | frmMain";
inline constexpr QStringView LogSubfolder = u"Resource";
inline constexpr QStringView ShellSource = u"ModShell";

// The name of the lock that tells whether another copy runs.
inline constexpr QStringView InstanceName = u"VtxStartUp";

}  // namespace vtxstartup::texts
