/*
 * Keeps the converter's wording as compile-time views of UTF-16 literals, which live as long as
 * the program and need no owner. Code that needs a QString calls toString() at the point of use.
 * Some texts are fragments joined to a number or a version at run time, so their spaces are part
 * of the wording.
 */
#pragma once

#include <QStringView>

// Every text the converter shows or writes, once.
namespace converter::texts {

inline constexpr QStringView Caption = u"مبدل بانک اطلاعاتي نسخه 2.9.7";
// One warning broken by hand into display lines: the first three form a single sentence and the
// fourth stands alone, so their order matters. The fixed size rejects a fifth line, while a
// removed one would leave an empty view.
inline constexpr QStringView CopyRight[4] = {
    u"هشدار : با انجام عمليات تبديل و بازگرداني ، داده هاي فعلي بانک اطلاعاتي",
    u"نرم افزار حذف خواهد شد ، لذا توصيه مي شود که قبل از انجام عمليات ، از",
    u"بانک اطلاعاتي فعلي نرم افزار ، يک نسخه پشتيبان تهيه نماييد !",
    u"همچنين اگر برنامه سرور در حال اجراست ، قبل از اجراي عمليات آن را ببنديد .",
};
inline constexpr QStringView UserInfo = u"بانک اطلاعاتي :";
inline constexpr QStringView SelectPath = u"...";
// What a screen reader says for the dialog button, whose face is only "...".
inline constexpr QStringView SelectPathName = u"انتخاب فايل بانک اطلاعاتي";
inline constexpr QStringView Ok = u"تبديل";
inline constexpr QStringView Cancel = u"خروج";
// The tables' check boxes.
inline constexpr QStringView Operators = u"اپراتور ها";
inline constexpr QStringView OperatorsActivity = u"بايگاني ورود و خروج اپراتور ها";
inline constexpr QStringView Stations = u"ايستگاه هاي کاري";
inline constexpr QStringView StationsActivity = u"بايگاني فعاليت ايستگاه ها";
inline constexpr QStringView Services = u"موجودي و خدمات";
inline constexpr QStringView ServicesSale = u"بايگاني فروش موجودي / خدمات";
inline constexpr QStringView GuestUsers = u"کاربران";
inline constexpr QStringView WaitList = u"ليست انتظار";

inline constexpr QStringView PleaseWait = u"لطفا صبر کنيد...";
// setProgressValue appends this to the number, and the leading space separates the two.
inline constexpr QStringView PercentSuffix = u" % ";
// Matches what the suffix would give for zero, so the pane keeps the same form at rest.
inline constexpr QStringView ProgressAtRest = u"0 % ";

inline constexpr QStringView ServerRunning = u"برنامه سرور در حال اجرا مي باشد ! لطفا ابتدا برنامه سرور را ببنديد.";
inline constexpr QStringView NoOldDatabase = u"فايل بانک اطلاعاتي نسخه قديمي نرم افزار انتخاب نشده است !";
inline constexpr QStringView NoCurrentDatabase = u"بانک اطلاعاتي نرم افزار يافت نشد !";
inline constexpr QStringView OldIsCurrent = u"بانک اطلاعاتي انتخاب شده همان بانک اطلاعاتي فعلي نرم افزار است !";
// An old file that opens as no cafe database: damaged, another password, or no database.
inline constexpr QStringView OldNotReadable = u"فايل انتخاب شده بانک اطلاعاتي نرم افزار نيست يا آسيب ديده است !";
inline constexpr QStringView NoTableChosen = u"هيچ کدام از جداول بانک اطلاعاتي انتخاب نشده است !";
inline constexpr QStringView OldIsNewer = u"فايل بانک اطلاعاتي انتخاب شده جديدتر از نسخه فعلي نرم افزار مي باشد !";
inline constexpr QStringView Success = u"عمليات با موفقيت به پايان رسيد .";
inline constexpr QStringView Failure = u"عمليات با خطا به پايان رسيد ! برخي از جداول تبديل نشدند .";
// Ends in a space so that the version can follow directly.
inline constexpr QStringView VersionPrefix = u"نسخه بانک انتخاب شده : ";

// The part before the bar is what the user reads, and the part after it selects the files, with
// patterns parted by semicolons. A new extension belongs in both.
inline constexpr QStringView DialogFilter = u"Drevik Dadir Rovu DB [BackUp] File (*.vdb;*.vtxdbb)|*.vdb;*.vtxdbb";
inline constexpr QStringView DialogTitle = u"  لطفا فايل بانک اطلاعاتي نسخه قديمي نرم افزار را انتخاب کنيد";

inline constexpr QStringView ToolLabel = u"Drevik Dadir Rovu DB Converter";
// Passed to the traps beside the procedure name. The table copier uses it too, so its records
// carry the form's label.
inline constexpr QStringView ClassLabel = u"Form | frmMain";

}  // namespace converter::texts
