#pragma once

#include <QStringView>

// Every text SysInfo shows or looks for, once.
namespace sysinfo::texts {

inline constexpr QStringView Caption = u"System Information";
inline constexpr QStringView Title = u"SysInfo";
inline constexpr QStringView Unavailable = u"System Information Is Unavailable At This Time";

// The two registry values, in the order they are tried, below HKEY_LOCAL_MACHINE.
inline constexpr QStringView PathKey = u"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr QStringView PathValue = u"PATH";
inline constexpr QStringView FolderKey = u"SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr QStringView FolderValue = u"MSINFO";
inline constexpr QStringView ProgramFile = u"MSINFO32.EXE";

// The name of the lock that tells whether another copy runs.
inline constexpr QStringView InstanceName = u"SysInfo";

}  // namespace sysinfo::texts
