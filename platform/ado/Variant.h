#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

namespace platform::ado {

// The value of a field: Empty, Null, text, 16- and 32-bit integers, double, Boolean, date, or
// stored bytes. A value read from one recordset and written to another keeps its type and its Null.
class Variant {
public:
    // Bytes: what a field holds that is no text of this system's, a blob or a text whose bytes
    // are not UTF-8 (written by another tool in its own code page), kept exactly as stored. No
    // conversion takes them: only a text column, written as they are, does.
    enum class Type { Empty, Null, String, Int16, Int32, Double, Boolean, Date, Bytes };

    Variant() = default;  // Empty
    Variant(const QString& text) : m_value(text) {}
    Variant(const char16_t* text) : m_value(QString::fromUtf16(text)) {}
    // Without this a narrow literal would silently become a Boolean.
    Variant(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    Variant(std::int16_t number) : m_value(number) {}
    Variant(std::int32_t number) : m_value(number) {}
    Variant(double number) : m_value(number) {}
    Variant(bool value) : m_value(value) {}
    Variant(const QDateTime& date) : m_value(date) {}
    static Variant null();
    static Variant storedBytes(const QByteArray& bytes, bool blob);

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const;  // Int16, Int32 or Double
    // Bytes only: the stored bytes, and whether they were a blob (else a text).
    const QByteArray& bytes() const;
    bool isBlob() const;

    // Conversions as the run time makes them; each throws PlatformError when it cannot
    // (Null: 94 "Invalid use of Null"; a text that is no number, and Bytes: 13 "Type mismatch";
    // out of range: errnum::Overflow). Integers round half to even; Boolean True is -1.
    QString toString() const;  // True/False; dates in kStoredDateFormat; doubles with 15 digits
    std::int16_t toInt16() const;
    std::int32_t toInt32() const;
    double toDouble() const;   // a date gives its day serial (days since 1899-12-30, time as fraction)
    bool toBool() const;       // numbers: not zero; texts: a number, or "true"/"false" in any case
    QDateTime toDate() const;  // texts such as 2024-01-31 or 2024-01-31 13:05:00; numbers as day serials

    friend bool operator==(const Variant& a, const Variant& b) { return a.m_value == b.m_value; }

private:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) { return true; }
    };
    struct StoredBytes {
        QByteArray bytes;
        bool blob = false;
        friend bool operator==(const StoredBytes&, const StoredBytes&) = default;
    };
    // The order of the alternatives follows Type.
    using Storage =
        std::variant<std::monostate, NullTag, QString, std::int16_t, std::int32_t, double, bool, QDateTime, StoredBytes>;
    explicit Variant(Storage s) : m_value(std::move(s)) {}
    Storage m_value;
};

// How dates are stored in the database file: local time as TEXT in this format (for example
// "2024-01-31 13:05:00"), so that the sqlcipher command-line tool shows them as they are and
// they sort as text in time order. Seconds are the finest unit stored.
inline constexpr const char* kStoredDateFormat = "yyyy-MM-dd HH:mm:ss";

}  // namespace platform::ado
