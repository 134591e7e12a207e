#pragma once

#include "platform/ado/Variant.h"
#include "tools/SampleSchema.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sampledb {

enum class Flavour {
    Current,  // recognisable values ("current ..."), so a reader sees them replaced
    Old,      // realistic values of a cafe's old database
};

// Small deterministic generator (splitmix64): the same table gets the same rows on every run.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    int below(int n);  // 0 .. n-1

private:
    std::uint64_t m_state;
};

// What a column of an old table holds; chosen once per column from its table, name and type.
enum class ValueKind {
    Note,
    OperatorLogin,
    OperatorRef,
    FirstName,
    FamilyName,
    FullName,
    GuestCode,
    GuestCodeRef,
    NationalCode,
    CardNumber,
    Passport,
    Phone,
    Mail,
    GuestPass,
    OperatorPass,
    Address,
    Description,
    UserTypeText,
    StateText,
    CreditChangeText,
    ServiceOwn,
    ServiceRef,
    StationOwn,
    StationRef,
    StationIP,
    StationMac,
    Bandwidth,
    Activity,
    Blank,
    ShamsiDate,
    TimeText,
    OtherText,
    Binary,
    Speed,
    FreePerHour,
    Discount,
    Count,
    Prints,
    Credit,
    Price,
    RowNumber,
    OtherNumber,
    Admin,
    RareFlag,
    UsualFlag,
    Date,
};

ValueKind valueKindOf(const QString& table, const SampleColumn& column);

// The values of one table's rows, drawn in column order from a generator seeded by the table name.
class SampleValues {
public:
    SampleValues(Flavour flavour, const SampleTable& table);

    platform::ado::Variant value(int column, int row);  // column index into the table's columns; row from 0

private:
    platform::ado::Variant currentValue(const SampleColumn& column, int row) const;
    platform::ado::Variant oldValue(int column, int row);
    QString digits(int count);
    QString shamsiDate();
    QString timeText();

    Flavour m_flavour;
    QList<SampleColumn> m_columns;
    std::vector<ValueKind> m_kinds;
    Rng m_rng;
};

}  // namespace sampledb
