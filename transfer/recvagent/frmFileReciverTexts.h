#pragma once

// Every text of RecvAgent: names of its files, its log labels and what its records say.
namespace recvagent::texts {

inline constexpr const char* kToolLabel = "RecvAgent";
inline constexpr const char* kClassLabel = "Form | frmFileReciver";
inline constexpr const char* kInstanceLockName = "RecvAgent";

inline constexpr const char* kLaunchSeparator = "*";
inline constexpr const char* kDefaultSaveFolder = "RecvFiles";
inline constexpr const char* kChangeFileName = "RecvDir.dll";
inline constexpr const char* kLogFileName = "ErrLog.vtxlog";
inline constexpr const char* kChangeStartMarker = "*b*";
inline constexpr const char* kChangeEndMarker = "*e*";
// An upload's bytes wait under this prefix in its save folder until they are complete.
inline constexpr const char* kPartialPrefix = ".RecvAgent-";
inline constexpr const char* kPartialSuffix = ".part";

// Procedure names of the records.
inline constexpr const char* kFormLoad = "Form_Load";
inline constexpr const char* kConnectionRequest = "SckReceiveFile_ConnectionRequest";
inline constexpr const char* kDataArrival = "SckReceiveFile_DataArrival";
inline constexpr const char* kCheckForChanges = "tmrCheckForChanges_Timer";
inline constexpr const char* kListenRetry = "tmrListen_Timer";
inline constexpr const char* kIdleCheck = "tmrIdle_Timer";

// Error numbers of the records, as the run time numbered such failures.
inline constexpr int kErrOverflow = 6;
inline constexpr int kErrTypeMismatch = 13;
inline constexpr int kErrBadFileName = 52;
inline constexpr int kErrPermissionDenied = 70;
inline constexpr int kErrPathFileAccess = 75;
inline constexpr int kErrTimeout = 10060;
inline constexpr int kErrRefused = 10061;

// Descriptions; an argument follows each.
inline constexpr const char* kHeaderTooLong = "The upload header did not end within the first bytes: ";
inline constexpr const char* kHeaderMalformed = "The upload header holds no size before its name: ";
inline constexpr const char* kSizeNoNumber = "The announced size is no number: ";
inline constexpr const char* kSizeNegative = "The announced size is negative: ";
inline constexpr const char* kSizeTooLarge = "The announced size is beyond 2147483647 bytes: ";
inline constexpr const char* kNameRefused = "The file name cannot be stored: ";
inline constexpr const char* kNameInUse = "Another upload of this name is running: ";
inline constexpr const char* kPeerRefused = "Connection refused from an address outside the allowed networks: ";
inline constexpr const char* kSlotsFull = "Connection refused: every transfer slot is busy, at most ";
inline constexpr const char* kIdleHeader = "No upload header arrived in time from ";
inline constexpr const char* kIdleData = "The upload stopped sending: ";
inline constexpr const char* kChangeUnfinished = "The change file has no end marker: ";

}  // namespace recvagent::texts
