#pragma once

#include <QStringView>

// Every text of RecvAgent: names of its files, its log labels and what its records say.
namespace recvagent::texts {

inline constexpr QStringView ToolLabel = u"RecvAgent";
inline constexpr QStringView ClassLabel = u"Form | frmFileReciver";
inline constexpr QStringView InstanceLockName = u"RecvAgent";

inline constexpr QStringView LaunchSeparator = u"*";
inline constexpr QStringView DefaultSaveFolder = u"RecvFiles";
inline constexpr QStringView ChangeFileName = u"RecvDir.dll";
inline constexpr QStringView LogFileName = u"ErrLog.vtxlog";
inline constexpr QStringView ChangeStartMarker = u"*b*";
inline constexpr QStringView ChangeEndMarker = u"*e*";
// An upload's bytes wait under this prefix in its save folder until they are complete.
inline constexpr QStringView PartialPrefix = u".RecvAgent-";
inline constexpr QStringView PartialSuffix = u".part";

// Procedure names of the records.
inline constexpr QStringView FormLoad = u"Form_Load";
inline constexpr QStringView ConnectionRequest = u"SckReceiveFile_ConnectionRequest";
inline constexpr QStringView DataArrival = u"SckReceiveFile_DataArrival";
inline constexpr QStringView SocketError = u"SckReceiveFile_Error";
inline constexpr QStringView CheckForChanges = u"tmrCheckForChanges_Timer";
inline constexpr QStringView ListenRetry = u"tmrListen_Timer";
inline constexpr QStringView IdleCheck = u"tmrIdle_Timer";

// Descriptions; an argument follows each.
inline constexpr QStringView HeaderTooLong = u"The upload header did not end within the first bytes: ";
inline constexpr QStringView HeaderMalformed = u"The upload header holds no size before its name: ";
inline constexpr QStringView SizeNoNumber = u"The announced size is no number: ";
inline constexpr QStringView SizeNegative = u"The announced size is negative: ";
inline constexpr QStringView SizeTooLarge = u"The announced size is beyond 2147483647 bytes: ";
inline constexpr QStringView NameRefused = u"The file name cannot be stored: ";
inline constexpr QStringView NameInUse = u"Another upload of this name is running: ";
inline constexpr QStringView PeerRefused = u"Connection refused from an address outside the allowed networks: ";
inline constexpr QStringView UnknownPeerKey = u"(address unknown)";
inline constexpr QStringView PeerUnknown =
    u"Connection refused: the system no longer knew its address when it was taken (its station had reset it)";
inline constexpr QStringView PeerSlotsFull =
    u"Connection refused: the address holds the most transfer slots one address may hold, %1: ";
inline constexpr QStringView SlotsFull = u"Every transfer slot is busy; further connections wait: at most ";
inline constexpr QStringView IdleHeader = u"No complete upload header arrived in time from ";
inline constexpr QStringView SlowData = u"The upload brought too few bytes in time: ";
inline constexpr QStringView ChangeUnfinished = u"The change file has no end marker: ";
inline constexpr QStringView FolderUnkept =
    u"The save folder's name is no name the system can be given as it stands (not UTF-8, or a NUL); "
    u"the save folder stays as it was: ";
inline constexpr QStringView NoSaveFolder = u"No save folder is set; the upload is refused: ";
// The port as a number, then the launch line's field.
inline constexpr QStringView InvalidPort =
    u"Invalid local port %1, from the launch line's \"%2\": a port is 1 to 65535; no station can upload";
// Appended to a record that stands for others of its kind left out since the last one.
inline constexpr QStringView LeftOut = u" (%1 more of this kind left out since the last record)";
// Appended to a record that stands for the records of all peers left out before it.
inline constexpr QStringView LeftOutInAll = u" (%1 more records caused by peers left out before it: too many at once)";

}  // namespace recvagent::texts
