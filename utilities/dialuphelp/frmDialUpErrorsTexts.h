#pragma once

#include <QStringView>

// Every text the error guide shows or writes, once.
namespace dialuphelp::texts {

inline constexpr QStringView Caption = u"مرجع کامل خطا هاي Dial-up";
inline constexpr QStringView CodeCaption = u"کد خطا :";
// What a screen reader says for the explanation box, which has no caption of its own.
inline constexpr QStringView DescriptionName = u"شرح خطا";

// The title by which a second copy finds the first; also line 1 of every error record.
inline constexpr QStringView AppTitle = u"Drevik Dial-up Errors Guide";
inline constexpr QStringView ClassLabel = u"Form | frmDialUpErrors";

inline constexpr QStringView HelpFileName = u"Help.chm";

}  // namespace dialuphelp::texts
