#pragma once

#include <QStringView>

// Every text NewsBoard shows, asks for or names, once.
namespace newsboard::texts {

inline constexpr QStringView Caption = u" آخرین اخبار و اطلاعیه ها";
inline constexpr QStringView ApplicationTitle = u"Drevik Last News";
// What a screen reader says for the news list.
inline constexpr QStringView GridName = u"اخبار و اطلاعیه ها";
inline constexpr QStringView GridHint =
    u"جهت نمایش محتوی هر پیام بر روی آن دو بار کلیک نموده یا کلید Enter را فشار دهید.";
inline constexpr QStringView HeaderId = u"ID";
inline constexpr QStringView HeaderNumber = u"*";
inline constexpr QStringView HeaderTitle = u"عنوان";
inline constexpr QStringView HeaderDate = u"تاریخ و زمان";
inline constexpr QStringView PleaseWait = u"لطفا صبر کنید...";
inline constexpr QStringView StatusIndent = u"    ";
inline constexpr QStringView TitleIndent = u"     ";
inline constexpr QStringView DateTimeJoin = u" - ";

inline constexpr QStringView FontFace = u"Tahoma";
inline constexpr QStringView MutexName = u"VTXLastNews";
inline constexpr QStringView EndSignalName = u"BoardEnd.dll";

// The look, carried in the program's resources.
inline constexpr QStringView StyleResource = u":/resources/VCLSTYLE/ICEBERGCLASSICO";
inline constexpr QStringView StyleColours = u"IcebergClassico.ini";

}  // namespace newsboard::texts
