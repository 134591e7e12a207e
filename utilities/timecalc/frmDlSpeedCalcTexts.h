#pragma once

#include <QStringView>

// The texts of the TimeCalc window, used byte for byte. The yeh is U+064A and the kaf U+06A9.
namespace timecalc::texts {

// The hidden application window's title, by which a second copy finds the first (the final
// letter is missing, and stays so).
inline constexpr QStringView AppTitle = u"Drevik Download \\ Upload Time Calculato";
inline constexpr QStringView ToolLabel = u"Drevik Download Time Calculator";
inline constexpr QStringView ClassLabel = u"Form | frmDlSpeedCalc";
inline constexpr QStringView Version = u"2.09.0005";

// the window's caption
inline constexpr QStringView Caption = u"محاسبه مدت زمان Upload / Download";
// lblFileSize
inline constexpr QStringView FileSizeCaption = u": حجم فايل";
// lblDlSpeed
inline constexpr QStringView SpeedCaption = u": سرعت";
// pane 1001 while the seconds are split
inline constexpr QStringView PleaseWait = u"لطفا صبر کنيد ...";
// after the number of days
inline constexpr QStringView DaysPart = u" روز و ";
// after the number of hours
inline constexpr QStringView HoursPart = u" ساعت و ";
// after the number of minutes
inline constexpr QStringView MinutesPart = u" دقيقه و ";
// after the number of seconds; ends every sentence
inline constexpr QStringView SecondsPart = u" ثانيه .";

// a day count too large to write out: "at least", the count, then "days ."
inline constexpr QStringView AtLeast = u"حداقل ";
inline constexpr QStringView DaysEnd = u" روز .";

// The status bar's own caption for its text pane.
inline constexpr QStringView PaneCaption = u"StatusBar";

// The unit lists, by index: each step is 1024 times the one before.
inline constexpr QStringView SizeUnits[5] = {u"B", u"KB", u"MB", u"GB", u"TB"};
inline constexpr QStringView SpeedUnits[5] = {u"BPS", u"KBPS", u"MBPS", u"GBPS", u"TBPS"};
// What a screen reader says for each unit list, whose chosen unit is its value.
inline constexpr QStringView SizeUnitName = u"واحد حجم فايل";
inline constexpr QStringView SpeedUnitName = u"واحد سرعت";

}  // namespace timecalc::texts
