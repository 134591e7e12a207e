/*
 * Checks that a connection text is split into attributes by fixed quoting rules, and that a value
 * handed in by the caller cannot turn into an attribute of its own. The parser is tried on texts
 * it must accept, then on texts it must refuse with one error number. Last come texts built by
 * adotest::connectionText from awkward paths and passwords, which ties the writing side to the
 * reading side: whatever goes in as a value has to come back unchanged under the same key.
 */
#include "platform/ado/ConnectionAttributes.h"

#include "TestDatabase.h"

#include <gtest/gtest.h>

using platform::ado::ConnectionAttributes;
using platform::ado::quoteConnectionValue;

namespace {

TEST(ConnectionAttributes, ParsesKeysAndValuesByTheRules)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // Blanks around keys and bare values are dropped but kept inside quotes, and a doubled quote
    // inside quotes of the same kind stands for one, so 'it''s' gives it's. A doubled = belongs to
    // the key, so Odd==Key=1 is the key Odd=Key with the value 1, while a later = belongs to the
    // value, as in a=b.
    const Case cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b.vdb", "provider", "Microsoft.Jet.OLEDB.4.0"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b.vdb", "DATA SOURCE", "/a/b.vdb"},
        {"  data source =  /x y.vdb  ;", "Data Source", "/x y.vdb"},
        {"Data Source=\"a;b=c\"", "Data Source", "a;b=c"},
        {"Data Source = 'it''s' ;Mode=Read", "Data Source", "it's"},
        {"Data Source=\"say \"\"hi\"\"\"", "Data Source", "say \"hi\""},
        {"Data Source=\"  lead and trail  \"", "Data Source", "  lead and trail  "},
        {"Data Source=O'Brien.vdb", "Data Source", "O'Brien.vdb"},
        {"Data Source=a=b", "Data Source", "a=b"},
        {"Data Source=", "Data Source", ""},
        {";;Provider=x;;", "Provider", "x"},
        {"Odd==Key=1", "Odd=Key", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ConnectionAttributes a = ConnectionAttributes::parse(QString::fromUtf8(c.text));
        EXPECT_TRUE(a.contains(QString::fromUtf8(c.key)));
        EXPECT_EQ(a.value(QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    }
    const ConnectionAttributes bare = ConnectionAttributes::parse(QStringLiteral("Provider=x"));
    EXPECT_EQ(bare.value(QStringLiteral("Data Source")), QString());
    // QString() compares equal to an empty string, so only contains() tells a missing key from one
    // given as "Data Source=".
    EXPECT_FALSE(bare.contains(QStringLiteral("Data Source")));
}

TEST(ConnectionAttributes, RefusesMalformedTexts)
{
    const char* const texts[] = {
        "Data Source=\"/unclosed;Provider=x",
        "Data Source=\"/a\"b;Provider=x",  // text after the closing quote
        "Provider=x;JustAWord",
        "=value",
        // an unquoted hostile path: the second password must not silently win or lose
        "Data Source=/tmp/a;Jet OLEDB:DataBase Password=x;Persist Security Info=False;Jet OLEDB:DataBase Password=pw",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        try {
            ConnectionAttributes::parse(QString::fromUtf8(text));
            ADD_FAILURE() << "parsed";
        } catch (const platform::PlatformError& e) {
            EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040E73));
            // The message must not repeat a password. Only the last text holds "pw", so that is
            // the one that puts this to the test.
            EXPECT_FALSE(e.description().contains(QStringLiteral("pw")));
        }
    }
}

TEST(ConnectionAttributes, QuotedHostilePathsRoundTripAndAddNoAttribute)
{
    const char* const paths[] = {
        "/tmp/plain.vdb",
        "/tmp/a;Jet OLEDB:DataBase Password=x",
        "/tmp/a;Data Source=/etc/passwd",
        "/tmp/\"double\".vdb",
        "/tmp/it's.vdb",
        "/tmp/both\"and'.vdb",
        "/tmp/\"';\"';.vdb",
        "  /tmp/leading blanks.vdb",
        "/tmp/trailing.vdb \t",
        "'",
        "\"",
        ";",
        "==abc",
        "=",
        "=x=y",
        "",
    };
    // Keys come back in lower case and in alphabetical order. The list is compared whole, so a
    // path that broke out of its value would show as an extra key or be refused as a duplicate.
    const QStringList expectedKeys = {QStringLiteral("data source"), QStringLiteral("jet oledb:database password"),
                                      QStringLiteral("persist security info"), QStringLiteral("provider")};
    for (const char* p : paths) {
        const QString path = QString::fromUtf8(p);
        SCOPED_TRACE(p);
        const ConnectionAttributes a = ConnectionAttributes::parse(adotest::connectionText(path, QStringLiteral("pw")));
        EXPECT_EQ(a.value(QStringLiteral("Data Source")), path);
        EXPECT_EQ(a.value(QStringLiteral("Jet OLEDB:DataBase Password")), QStringLiteral("pw"));
        EXPECT_EQ(a.keys(), expectedKeys);
        // The same text as the password, the last value of the connection text.
        const ConnectionAttributes b =
            ConnectionAttributes::parse(adotest::connectionText(QStringLiteral("/tmp/x.vdb"), path));
        EXPECT_EQ(b.value(QStringLiteral("Jet OLEDB:DataBase Password")), path);
        EXPECT_EQ(b.keys(), expectedKeys);
    }
    // A value with nothing special in it gets no quotes.
    EXPECT_EQ(quoteConnectionValue(QStringLiteral("/tmp/plain.vdb")), QStringLiteral("/tmp/plain.vdb"));
}

}  // namespace
