/*
 * Produces the cell values of the sample tables. Each column is sorted once into a kind, by its
 * SQL type and then its name, and value() later turns kind and row into a Variant. The current
 * flavour gives plain values computed from the row alone, while the old one draws lifelike values
 * from a generator seeded with the table's name. That generator is shared by all columns of a
 * table, so a value depends on the draws made before it, and adding or dropping a draw changes
 * those that follow.
 */
#include "tools/SampleValues.h"

#include <QDate>
#include <QTime>

#include <array>

namespace sampledb {
namespace {

using platform::ado::Variant;
using K = ValueKind;

constexpr std::array<const char16_t*, 12> kFirstNames = {
    u"علي", u"مريم", u"رضا", u"زهرا", u"حسين", u"فاطمه", u"محمد", u"سارا", u"امير", u"نرگس", u"مهدي", u"ليلا",
};
constexpr std::array<const char16_t*, 10> kFamilies = {
    u"احمدي", u"رضايي", u"محمدي", u"حسيني", u"کريمي", u"موسوي", u"جعفري", u"کاظمي", u"نوري", u"صادقي",
};
constexpr std::array<const char16_t*, 8> kServices = {
    u"اينترنت", u"بازي", u"چاپ سياه و سفيد", u"چاپ رنگي", u"اسکن", u"رايت سي دي", u"نوشابه", u"قهوه",
};
constexpr std::array<const char16_t*, 4> kAddresses = {
    u"تهران، خيابان آزادي",
    u"اصفهان، خيابان چهارباغ",
    u"شيراز، بلوار زند",
    u"مشهد، خيابان امام رضا",
};
// The order matters: row 0 of tblUsers takes the first login, and row 0 is also the row that is
// always an administrator.
constexpr std::array<const char16_t*, 3> kOperators = {u"admin", u"operator1", u"operator2"};

// Wraps around, so a row number can be passed directly: with eight services, index 8 gives the
// first one again. The index must not be negative.
template <std::size_t N>
QString pick(const std::array<const char16_t*, N>& list, int index)
{
    return QString::fromUtf16(list[static_cast<std::size_t>(index) % N]);
}

// FNV-1a over the name: stable across runs and builds, unlike qHash.
std::uint64_t seedOf(const QString& table)
{
    std::uint64_t h = 14695981039346656037ull;
    for (QChar c : table) {
        // Takes a whole UTF-16 unit per step, which for ASCII names equals hashing their bytes.
        h ^= c.unicode();
        // Unsigned overflow wraps modulo 2^64, as the hash intends.
        h *= 1099511628211ull;
    }
    return h;
}

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

// The first match wins, so exact names come before the suffix rules at the end. Matching is
// case-sensitive, and a name that nothing matches becomes OtherText.
ValueKind textKindOf(const QString& table, const QString& n)
{
    const bool operatorsTable = table == u"tblUsers" || table == u"tblUsersActivity";
    if (n == kUnlistedColumn)
        return K::Note;
    if (n == u"UserName" && table == u"tblUsers")
        return K::OperatorLogin;
    // UserName has three readings: a login in tblUsers, handled above, a reference to an operator
    // in tblUsersActivity, and a guest's first name in the other tables, which is left to the next
    // rule.
    if ((n == u"UserName" && operatorsTable) || isOneOf(n, {"gOperator", "uOperator", "ssUserName", "tOpereator"}))
        return K::OperatorRef;
    if (isOneOf(n, {"gName", "uName", "UserName", "gFatherName", "FatherName"}))
        return K::FirstName;
    if (isOneOf(n, {"gFamily", "uFamily", "UserFamily"}))
        return K::FamilyName;
    if (isOneOf(n, {"Buyer", "wName"}))
        return K::FullName;
    if (n == u"gUserCode")
        return K::GuestCode;
    if (isOneOf(n, {"UCode", "UserCode"}))
        return K::GuestCodeRef;
    if (isOneOf(n, {"gNationalCode", "UNCode", "UserNationalCode", "gZipCode"}))
        return K::NationalCode;
    if (isOneOf(n, {"ECNumber", "gECNumber"}))
        return K::CardNumber;
    if (n == u"gPassportNumber")
        return K::Passport;
    if (n == u"gTel")
        return K::Phone;
    if (n == u"gMail")
        return K::Mail;
    if (n == u"gPass")
        return K::GuestPass;
    if (n == u"passWord")
        return K::OperatorPass;
    if (n == u"gAddress")
        return K::Address;
    if (n == u"gDescription")
        return K::Description;
    if (isOneOf(n, {"gUserTypeText", "UserTypeText"}))
        return K::UserTypeText;
    if (n == u"gStateText")
        return K::StateText;
    if (n == u"CreditChangeTypeText")
        return K::CreditChangeText;
    // The Own kinds follow the row, so the defining table runs through its names in order; the Ref
    // kinds draw one of those names at random.
    if (n == u"ServiceName")
        return table == u"tblServiceS" ? K::ServiceOwn : K::ServiceRef;
    if (n == u"StationName")
        return table == u"tblStations" ? K::StationOwn : K::StationRef;
    if (n == u"wSystem")
        return K::StationRef;
    if (n == u"StationIP")
        return K::StationIP;
    if (n == u"StationMacs")
        return K::StationMac;
    if (n == u"BandWidthRate")
        return K::Bandwidth;
    if (n == u"uActivity")
        return K::Activity;
    if (isOneOf(n, {"gSpecialDates", "gAllowedStation", "gWebSite"}))
        return K::Blank;
    // Reached only by text columns; DATETIME columns are sorted out by type before.
    if (n.endsWith(u"Date") || n.endsWith(u"Shamsi"))
        return K::ShamsiDate;
    if (n.endsWith(u"Time"))
        return K::TimeText;
    return K::OtherText;
}

ValueKind numberKindOf(const QString& n)
{
    // Must stay ahead of the Credit rule below. CreditChangeType contains that word and would
    // otherwise receive amounts instead of 0 or 1.
    if (isOneOf(n, {"CreditChangeType", "UserType", "gUserType", "gState", "usbEnabled", "usbReadOnly"}))
        return K::Binary;
    if (n == u"gMaxTrafficSpeed")
        return K::Speed;
    if (isOneOf(n, {"gFreeDLPerHourse", "gFreeUPPerHourse"}))
        return K::FreePerHour;
    if (n == u"gDiscountPercent")
        return K::Discount;
    if (n == u"sCount")
        return K::Count;
    if (n == u"sRowNum")
        return K::RowNumber;
    if (n == u"PrintCount")
        return K::Prints;
    if (n.contains(u"Credit", Qt::CaseInsensitive))
        return K::Credit;
    if (n.contains(u"price", Qt::CaseInsensitive) || n == u"sRate")
        return K::Price;
    return K::OtherNumber;
}

ValueKind truthKindOf(const QString& n)
{
    // Tested before the prefix rule, which would also take isAdmin and could leave the table
    // without an administrator.
    if (n == u"isAdmin")
        return K::Admin;
    // Flags that mark an exception stay mostly false; permissions and allowances mostly true.
    if (n.startsWith(u"is") || n.contains(u"NoCalc") || n.endsWith(u"IsActive") || n == u"sDiscount")
        return K::RareFlag;
    return K::UsualFlag;
}

}  // namespace

// SplitMix64: the state moves on by a fixed odd step and the output is a scrambled copy of it, so
// any seed will do, zero included.
std::uint64_t Rng::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Rng::below(int n)
{
    // For n of 1 or less the answer is 0 and no draw is used up. Otherwise the result lies in 0 to
    // n - 1; the slight unevenness of the remainder does not matter for such small n.
    return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

// The type decides first and the name only within it. A type other than the three tested here is
// treated as text.
ValueKind valueKindOf(const QString& table, const SampleColumn& column)
{
    if (column.sqlType == u"BOOLEAN")
        return truthKindOf(column.name);
    if (column.sqlType == u"INTEGER")
        return numberKindOf(column.name);
    if (column.sqlType == u"DATETIME")
        return K::Date;
    return textKindOf(table, column.name);
}

// m_kinds runs parallel to m_columns, so one index serves both. Seeding by table name gives a
// table the same values whatever tables were filled before it.
SampleValues::SampleValues(Flavour flavour, const SampleTable& table)
    : m_flavour(flavour), m_columns(table.columns), m_rng(seedOf(table.name))
{
    for (const SampleColumn& column : table.columns)
        m_kinds.push_back(valueKindOf(table.name, column));
}

// Not repeatable for the same cell: with the old flavour each call may advance the generator. Rows
// 0 and 1 skip the draw for Null; from row 2 on about one cell in 25 is Null, whatever its kind.
Variant SampleValues::value(int column, int row)
{
    if (m_flavour == Flavour::Current)
        return currentValue(m_columns.at(column), row);
    // A few Nulls from the third row on; the first two rows stay whole (an admin and a non-admin).
    if (row >= 2 && m_rng.below(25) == 0)
        return Variant::null();
    return oldValue(column, row);
}

// Uses no randomness, so a test can work out any cell. Row 0 holds true, 1, noon on 1 January 2020
// and "current <column> 1"; row 1 holds false, 2, the next day and "current <column> 2".
Variant SampleValues::currentValue(const SampleColumn& column, int row) const
{
    if (column.sqlType == u"BOOLEAN")
        return row % 2 == 0;
    if (column.sqlType == u"INTEGER")
        return std::int32_t(row + 1);
    if (column.sqlType == u"DATETIME")
        return QDateTime(QDate(2020, 1, 1).addDays(row), QTime(12, 0));
    return QStringLiteral("current %1 %2").arg(column.name).arg(row + 1);
}

Variant SampleValues::oldValue(int column, int row)
{
    switch (m_kinds.at(static_cast<std::size_t>(column))) {
    case K::Note:
        return QStringLiteral("يادداشت نسخه قديم %1").arg(row + 1);
    case K::OperatorLogin:
        // Logins stay distinct: rows 0 to 2 use the list, which ends with operator2, and row 3
        // continues with operator3.
        return row < int(kOperators.size()) ? pick(kOperators, row) : QStringLiteral("operator%1").arg(row);
    case K::OperatorRef:
        return pick(kOperators, m_rng.below(int(kOperators.size())));
    case K::FirstName:
        return pick(kFirstNames, m_rng.below(int(kFirstNames.size())));
    case K::FamilyName:
        return pick(kFamilies, m_rng.below(int(kFamilies.size())));
    case K::FullName: {
        // Drawn in a statement of its own, because the operands of + have no fixed order and the
        // two draws could otherwise change places between compilers.
        const QString first = pick(kFirstNames, m_rng.below(int(kFirstNames.size())));
        return first + QLatin1Char(' ') + pick(kFamilies, m_rng.below(int(kFamilies.size())));
    }
    case K::GuestCode:
        return QString::number(1001 + row);
    case K::GuestCodeRef:
        // Lies in 1001 to 1010, the codes that the guest rows 0 to 9 receive.
        return QString::number(1001 + m_rng.below(10));
    case K::NationalCode:
        return digits(10);
    case K::CardNumber:
        return digits(6);
    case K::Passport:
        // Rows 0, 3, 6 and so on have a passport; the others stay empty and use no draws for it.
        return row % 3 == 0 ? QStringLiteral("P") + digits(8) : QString();
    case K::Phone:
        return QStringLiteral("0912") + digits(7);
    case K::Mail:
        return QStringLiteral("guest%1@example.ir").arg(row + 1);
    case K::GuestPass:
        return digits(5);
    case K::OperatorPass:
        return QStringLiteral("pw") + digits(4);
    case K::Address:
        return pick(kAddresses, m_rng.below(int(kAddresses.size())));
    case K::Description:
        return row % 2 == 0 ? QStringLiteral("مشتري دائمي") : QString();
    case K::UserTypeText:
        return m_rng.below(3) == 0 ? QStringLiteral("مهمان") : QStringLiteral("عضو");
    case K::StateText:
        return m_rng.below(5) == 0 ? QStringLiteral("غيرفعال") : QStringLiteral("فعال");
    case K::CreditChangeText:
        return m_rng.below(2) == 0 ? QStringLiteral("افزايش اعتبار") : QStringLiteral("کاهش اعتبار");
    case K::ServiceOwn:
        return pick(kServices, row);
    case K::ServiceRef:
        return pick(kServices, m_rng.below(int(kServices.size())));
    case K::StationOwn:
        // Padded to two digits: row 0 gives 01, row 11 gives 12 and row 99 gives 100. The
        // references below draw 01 to 12.
        return QStringLiteral("سيستم %1").arg(row + 1, 2, 10, QLatin1Char('0'));
    case K::StationRef:
        return QStringLiteral("سيستم %1").arg(1 + m_rng.below(12), 2, 10, QLatin1Char('0'));
    case K::StationIP:
        // The last part runs from 10 to 249 and starts over at row 240, so it stays a valid
        // address byte.
        return QStringLiteral("192.168.1.%1").arg(10 + row % 240);
    case K::StationMac:
        // The row number fills the last two bytes: row 300 is 1 * 256 + 44 and ends in 01-2C.
        // Addresses repeat after 65536 rows.
        return QStringLiteral("00-1A-2B-3C-%1-%2")
            .arg(row / 256 % 256, 2, 16, QLatin1Char('0'))
            .arg(row % 256, 2, 16, QLatin1Char('0'))
            .toUpper();
    case K::Bandwidth:
        // Gives 128, 256, 512 or 1024.
        return QString::number(128 << m_rng.below(4));
    case K::Activity:
        return row % 2 == 0 ? QStringLiteral("ورود") : QStringLiteral("خروج");
    case K::Blank:
        return QString();
    case K::ShamsiDate:
        return shamsiDate();
    case K::TimeText:
        return timeText();
    // Leaves the switch for the general text at the end, the column's name with the row counted
    // from 1.
    case K::OtherText:
        break;
    case K::Binary:
        return std::int32_t(m_rng.below(2));
    case K::Speed: {
        constexpr std::array<std::int32_t, 4> speeds = {-1, 128, 256, 512};
        return speeds[static_cast<std::size_t>(m_rng.below(4))];
    }
    case K::FreePerHour:
        return std::int32_t(10);
    case K::Discount:
        // Gives 0, 5 or 10.
        return std::int32_t(5 * m_rng.below(3));
    case K::Count:
        return std::int32_t(1 + m_rng.below(5));
    case K::Prints:
        return std::int32_t(m_rng.below(12));
    case K::Credit:
        // Whole thousands from 0 to 50000; prices below go in steps of 500 up to 20000.
        return std::int32_t(1000 * m_rng.below(51));
    case K::Price:
        return std::int32_t(500 * m_rng.below(41));
    case K::RowNumber:
        return std::int32_t(row + 1);
    case K::OtherNumber:
        return std::int32_t(m_rng.below(1000));
    case K::Admin:
        // Row 0 is an administrator and row 1 is not, so two rows are enough to have both. Later
        // rows are one in three on average.
        return row == 0 || (row > 1 && m_rng.below(3) == 0);
    case K::RareFlag:
        return m_rng.below(5) == 0;
    case K::UsualFlag:
        return m_rng.below(6) != 0;
    case K::Date: {
        // Covers 21 March 2023 to 19 March 2024, with times from 8:00:00 to 21:59:59 below. The
        // text dates of the same row are drawn separately and need not agree.
        const QDate day = QDate(2023, 3, 21).addDays(m_rng.below(365));
        return QDateTime(day, QTime(8 + m_rng.below(14), m_rng.below(60), m_rng.below(60)));
    }
    }
    return QStringLiteral("%1 %2").arg(m_columns.at(column).name).arg(row + 1);
}

// Kept as text, so leading zeros survive and the length is exactly count.
QString SampleValues::digits(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text.append(QChar(u'0' + m_rng.below(10)));
    return text;
}

// Years 1401 and 1402, with month and day padded to two digits, as in 1402/03/07. Days stop at 29
// because the last Shamsi month has no more in an ordinary year, so each combination is a real
// date.
QString SampleValues::shamsiDate()
{
    return QStringLiteral("%1/%2/%3")
        .arg(1401 + m_rng.below(2))
        .arg(1 + m_rng.below(12), 2, 10, QLatin1Char('0'))
        .arg(1 + m_rng.below(29), 2, 10, QLatin1Char('0'));
}

QString SampleValues::timeText()
{
    // As the cafe software writes times: no leading zeros.
    return QStringLiteral("%1:%2:%3").arg(8 + m_rng.below(14)).arg(m_rng.below(60)).arg(m_rng.below(60));
}

}  // namespace sampledb
