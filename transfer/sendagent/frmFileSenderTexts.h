/*
 * Supplies the sender window's captions, its resting values, its status messages and the words by
 * which the transfer code tells the display timer where it stands. The constants are views on
 * literals, so they cost no allocation until toString() copies them into a QString. ParseStatus
 * maps the status words to the messages, and the words themselves are not shown.
 */
#pragma once

#include <QStringView>

// Every text SendAgent shows or writes, once.
namespace sendagent::texts {

inline constexpr QStringView CaptionPrefix = u"ارسال فايل به ايستگاه";  // then " " and the station's name

inline constexpr QStringView FileName = u"  نام فايل :";
inline constexpr QStringView FileSize = u"  حجم فايل :";
inline constexpr QStringView UpSize = u"  ارسال شده :";
inline constexpr QStringView RemSize = u"  باقيمانده :";
inline constexpr QStringView Speed = u"  سرعت ارسال :";
inline constexpr QStringView ElapT = u"  زمان سپري شده :";
inline constexpr QStringView RemT = u"  زمان باقي مانده :";
inline constexpr QStringView Status = u"  وضعيت :";
inline constexpr QStringView CloseWhenDone = u"پس از ارسال فايل اين پنجره بسته شود";
inline constexpr QStringView Cancel = u"انصراف";
inline constexpr QStringView Send = u"ارسال";
inline constexpr QStringView CancelSend = u"لغو ارسال";

inline constexpr QStringView ZeroBytes = u"0 Bytes";
inline constexpr QStringView ZeroSpeed = u"0 KB/S";
inline constexpr QStringView ZeroTime = u"00:00:00";
inline constexpr QStringView NoStatus = u"?";
// QProgressBar replaces %p, %v and %m in its format; a percent sign at the end of the text, as
// here, is shown as it is.
inline constexpr QStringView ZeroPercent = u"0%";
inline constexpr QStringView FullPercent = u"100%";
inline constexpr QStringView PerSecond = u"/S";

// The status line.
inline constexpr QStringView Connected = u"ارتباط برقرار شد .";
inline constexpr QStringView Sending = u"در حال ارسال...";
inline constexpr QStringView Succeeded = u"فايل با موفقيت ارسال شد .";
inline constexpr QStringView Cancelled = u"عمليات لغو شد !";
inline constexpr QStringView Failed = u"عمليات با خطا مواجه شد !";

// The status words the transfer leaves for the display timer.
inline constexpr QStringView WordConnected = u"Connected";
inline constexpr QStringView WordSending = u"Sending";
// Says only that the connection is gone; successFlag, cancelFlag and errorFlag, tested in that
// order, decide which message appears.
inline constexpr QStringView WordClosed = u"Closed";

inline constexpr QStringView ToolLabel = u"SendAgent";
inline constexpr QStringView ClassLabel = u"Form | frmFileSender";

}  // namespace sendagent::texts
