#include "transfer/recvagent/FolderName.h"
#include "transfer/recvagent/LaunchLine.h"
#include "transfer/recvagent/RoundHalfEven.h"

#include "common/Val.h"

#include <gtest/gtest.h>

namespace {

const QString kToken = QStringLiteral("VTX RECV AGNT");

TEST(LaunchLine, RefusesWithoutTheTokenOrThreeFields)
{
    for (const char* line : {"", "VTX RECV AGNT", "VTX RECV AGNT*5000", "vtx recv agnt*5000*/srv", "VTX RECV AGN*1*/a",
                             "\tVTX RECV AGNT*1*/a"}) {
        EXPECT_FALSE(recvagent::readLaunchLine(QByteArray(line), kToken)) << line;
    }
}

TEST(LaunchLine, ReadsPortAndFolderField)
{
    struct Case {
        const char* line;
        std::int64_t port;
        const char* field;
    };
    const Case cases[] = {
        {"VTX RECV AGNT*5000*/srv/up", 5000, "/srv/up"},
        {"  VTX RECV AGNT  * 5000 *  /srv/up  *ignored*more", 5000, "/srv/up"},
        {"VTX RECV AGNT*50 00*", 5000, ""},      // blanks inside the number are skipped
        {"VTX RECV AGNT*\t80\n80x*", 8080, ""},  // so are tabs and line feeds; reading stops at x
        {"VTX RECV AGNT*4999.5*", 5000, ""},     // halves to even
        {"VTX RECV AGNT*5000.5*", 5000, ""},
        {"VTX RECV AGNT*abc*", 0, ""},    // no number: port 0
        {"VTX RECV AGNT*-12*", -12, ""},  // left for the listener to refuse
        {"VTX RECV AGNT*1e3*", 1, ""},
    };
    for (const Case& c : cases) {
        const auto launch = recvagent::readLaunchLine(QByteArray(c.line), kToken);
        ASSERT_TRUE(launch) << c.line;
        EXPECT_EQ(launch->port, c.port) << c.line;
        EXPECT_EQ(launch->saveField, QString::fromLatin1(c.field)) << c.line;
        EXPECT_FALSE(launch->unkeptSaveField) << c.line;
    }
}

// The folder field is taken as the bytes the system gave: a name in UTF-8 is that name, and
// bytes no text gives back are no name at all, never one with replacement characters.
TEST(LaunchLine, TakesTheFolderFieldAsItsBytes)
{
    struct Case {
        QByteArray field;
        const char* kept;  // nullptr: not a name
    };
    const Case cases[] = {
        {"/srv/\xd9\x85\xd8\xaf\xd8\xb1\xd8\xb3\xd9\x87", "/srv/\xd9\x85\xd8\xaf\xd8\xb1\xd8\xb3\xd9\x87"},
        {"/srv/\xef\xbf\xbd", "/srv/\xef\xbf\xbd"},  // a replacement character of its own
        {"/srv/\xff\xfe\x80name", nullptr},
        {"/srv/\xc3", nullptr},          // cut short
        {"/srv/\xc0\xaf", nullptr},      // overlong
        {"/srv/\xed\xa0\x80", nullptr},  // a surrogate
        {"  /srv/\xff  ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        const auto launch = recvagent::readLaunchLine("VTX RECV AGNT*5000*" + c.field, kToken);
        ASSERT_TRUE(launch);
        if (c.kept) {
            EXPECT_EQ(launch->saveField, QString::fromUtf8(c.kept));
            EXPECT_FALSE(launch->unkeptSaveField);
        } else {
            EXPECT_TRUE(launch->saveField.isEmpty());
            EXPECT_EQ(launch->unkeptSaveField.value_or("<kept>"), c.field.trimmed());
        }
    }
    EXPECT_EQ(recvagent::escapedBytes("/srv/\xff\xfe\x80name\\"), "/srv/\\xff\\xfe\\x80name\\x5c");
}

// A folder that the change file names as text: kept when its bytes for the system name it and
// nothing else.
TEST(FolderName, AFolderKeepsItsNameUnlessItsBytesNameAnother)
{
    EXPECT_TRUE(recvagent::keepsItsName(QString::fromUtf8("/srv/\xd9\x85\xd8\xaf\xd8\xb1\xd8\xb3\xd9\x87/")));
    EXPECT_TRUE(recvagent::keepsItsName(QString(QChar(0xFFFD)) + "/"));
    EXPECT_FALSE(recvagent::keepsItsName(QString::fromUtf16(u"/srv/a\0b/", 9)));    // stops at the NUL
    EXPECT_FALSE(recvagent::keepsItsName("/srv/" + QString(QChar(0xD800)) + "/"));  // half a pair
}

TEST(LaunchLine, SaveFolderEndsInOneSeparator)
{
    struct Case {
        const char* field;
        const char* folder;
    };
    const Case cases[] = {
        {"/srv/up", "/srv/up/"},  {"/srv/up/", "/srv/up/"},
        {"/srv//up", "/srv/up/"}, {"/srv///up", "/srv//up/"},  // pairs fold left to right, once
        {"//srv/up", "/srv/up/"}, {"", "/opt/rovu/RecvAgent/RecvFiles/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recvagent::saveFolderFromField(QString::fromLatin1(c.field), "/opt/rovu/RecvAgent/"),
                  QString::fromLatin1(c.folder))
            << c.field;
    }
}

TEST(LeadingNumber, EmptyWithoutALeadingDigit)
{
    EXPECT_FALSE(common::leadingNumber(""));
    EXPECT_FALSE(common::leadingNumber("x12"));
    EXPECT_FALSE(common::leadingNumber("-"));
    EXPECT_FALSE(common::leadingNumber("."));
    EXPECT_EQ(common::leadingNumber("- 7.25kb"), -7.25);
    EXPECT_EQ(recvagent::roundHalfEven(2.5), 2);
    EXPECT_EQ(recvagent::roundHalfEven(-3.5), -4);
}

}  // namespace
