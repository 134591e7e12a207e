// The table of error texts as the program carries it, and the reading of its data file.
#include "utilities/dialuphelp/DialUpErrorTexts.h"

#include "platform/PlatformError.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace dialuphelp;

namespace {

// The order matters: these keys are compared as a list, after the numeric ones, with duns6xx ahead
// of duns629.
const QStringList kExtendedKeys = {
    u"duns6xx"_qs, u"duns629"_qs, u"duns630"_qs, u"duns645"_qs, u"duns650"_qs, u"duns651"_qs,
    u"duns652"_qs, u"duns676"_qs, u"duns678"_qs, u"duns679"_qs, u"duns680"_qs, u"duns691"_qs,
    u"duns692"_qs, u"duns711"_qs, u"duns718"_qs, u"duns720"_qs, u"duns741"_qs, u"duns742"_qs,
};

// 600 to 800 are 201 codes; less the 7 without a text that leaves 194, and the 18 extended keys
// make 212.
QStringList expectedKeys()
{
    QStringList keys;
    const QSet<int> missing{746, 747, 748, 749, 750, 759, 762};
    for (int code = 600; code <= 800; ++code)
        if (!missing.contains(code))
            keys.append(QString::number(code));
    return keys + kExtendedKeys;
}

// An unknown key reads as an empty text, so a check for content fails on it instead of following a
// null pointer.
QString textOf(const QString& key)
{
    const QString* text = errorTexts().find(key);
    return text ? *text : QString();
}

bool isExtended(const QString& key)
{
    return key.startsWith(u"duns");
}

}  // namespace

TEST(DialUpErrorTexts, HoldsEveryKeyOnceInTheirOrderAndNoOther)
{
    QStringList keys;
    for (const ErrorText& row : errorTexts().rows())
        keys.append(row.key);
    // Comparing whole lists catches a missing, surplus, repeated or misplaced key in one check.
    EXPECT_EQ(keys, expectedKeys());
    // A fixed number beside the computed list, so that a slip in expectedKeys() does not go
    // unnoticed.
    EXPECT_EQ(keys.size(), 212);
}

TEST(DialUpErrorTexts, TheGivenRowsStandAsGiven)
{
    EXPECT_EQ(textOf(u"600"_qs),
              u"اگر سيستم در حال شماره گيري باشد و دوباره شماره گيري نماييد اين خطا نمايش داده مي شود ."_qs);
    EXPECT_EQ(textOf(u"678"_qs), u"پاسخي وجود ندارد ."_qs);
    EXPECT_EQ(textOf(u"691"_qs), u"دسترسي صورت نمي پذيرد زيرا نام و كلمه عبور روي دامين بي اعتبار مي باشد ."_qs);
    EXPECT_EQ(textOf(u"800"_qs),
              u"قادر به ايجاد اتصال VPN نمي باشد . سرويس دهنده VPN در دسترس نمي باشد و يا ممكن است پارامترهاي امنيتي "
              u"براي اتصال به درستي پيكربندي نشده باشند ."_qs);
    // The one guide given in full. It shows the layout the later tests ask of every guide: a
    // summary ending in a colon, CR LF, then paragraphs parted by an empty line.
    EXPECT_EQ(textOf(u"duns6xx"_qs),
              u"Dial-up Networking System خطاي 600 ، 601 ، 603 ، 606 ، 607 ، 610 ، 613 ، 614 ، 616 ، 618 ، 626 ، "
              u"632 ، 637 و 638 :\r\n"
              u"يك خطاي داخلي ( سيستم عامل ويندوز ) اتفاق افتاده است . مايكروسافت پيشنهاد مي كند كه كامپيوتر را خاموش "
              u"يا مجددا راه اندازي نماييد تا مطمئن شويد كه كليه تغييرات جديد پيكر بندي ، تاثير را پذيرفته اند ."
              u"\r\n\r\n"
              u"چنانچه اين مورد نتواند مشكل را حل نمايد شما بايد قسمت هايي از ويندوز را حذف يا مجددا نصب نماييد و يا "
              u"مي توانيد ويندوز را مجددا نصب نماييد ."_qs);
}

TEST(DialUpErrorTexts, NumericTextsAreSingleLines)
{
    for (const ErrorText& row : errorTexts().rows()) {
        if (isExtended(row.key))
            continue;
        EXPECT_FALSE(row.text.contains(u'\r') || row.text.contains(u'\n')) << row.key.toStdString();
        // The length limits catch a text that was cut short or has run into its neighbour. They
        // have to be moved when a text outside them is added.
        EXPECT_GE(row.text.size(), 12) << row.key.toStdString();
        EXPECT_LE(row.text.size(), 307) << row.key.toStdString();
    }
}

TEST(DialUpErrorTexts, GuidesOpenWithASummaryAndSeparateTheirParagraphsByAnEmptyLine)
{
    for (const QString& key : kExtendedKeys) {
        const QString text = textOf(key);
        const std::string name = key.toStdString();
        EXPECT_GE(text.size(), 355) << name;
        EXPECT_LE(text.size(), 4166) << name;
        EXPECT_FALSE(text.startsWith(u"\r\n") || text.endsWith(u"\r\n")) << name;
        // Every line break is CR LF, and no more than one empty line stands anywhere.
        EXPECT_EQ(text.count(u'\r'), text.count(u"\r\n")) << name;
        // Together with the line above this rules out a lone CR and a lone LF: "a\nb" counts one
        // LF but no CR LF.
        EXPECT_EQ(text.count(u'\n'), text.count(u"\r\n")) << name;
        // Three line ends in a row would be two empty lines.
        EXPECT_FALSE(text.contains(u"\r\n\r\n\r\n")) << name;
        // A one-line summary, then advice.
        EXPECT_GE(text.split(u"\r\n\r\n"_qs).size(), 2) << name;
    }
    // The summary of these guides is the numeric text of their code.
    for (const char* code : {"645", "676", "678", "680", "691", "741", "742"}) {
        // Takes what stands before the first CR LF, which is the guide's summary line.
        const QString summary = textOf(u"duns"_qs + QLatin1String(code)).section(u"\r\n"_qs, 0, 0);
        EXPECT_EQ(summary, textOf(QLatin1String(code))) << code;
    }
}

// Each line of a guide is whole: it ends a sentence (or, a heading, with ":") and does not open
// with a word that only joins it to the line before.
TEST(DialUpErrorTexts, EveryLineOfAGuideIsAWholeSentence)
{
    // Whole words, compared with the first word of a line; a longer word that merely begins with
    // the same letters is not caught.
    const QStringList joiningWords = {u"اما"_qs, u"يا"_qs, u"و"_qs, u"ولي"_qs, u"كه"_qs, u"زيرا"_qs, u"سپس"_qs};
    for (const QString& key : kExtendedKeys) {
        // The empty lines between paragraphs are dropped, as they end no sentence.
        for (const QString& line : textOf(key).split(u"\r\n"_qs, Qt::SkipEmptyParts)) {
            const std::string where = key.toStdString() + ": " + line.left(60).toStdString();
            // The texts put a blank before the full stop and the colon, so the mark is looked for
            // together with its blank.
            EXPECT_TRUE(line.endsWith(u" ."_qs) || line.endsWith(u" :"_qs)) << where;
            EXPECT_FALSE(joiningWords.contains(line.section(u' ', 0, 0))) << where;
        }
    }
}

TEST(DialUpErrorTexts, NoTwoCodesOpenWithTheSameSentence)
{
    // From the first sentence to the code that has it, so that a failure can name both codes.
    QHash<QString, QString> firstSentences;
    for (const ErrorText& row : errorTexts().rows()) {
        // Guides are left out because some of them repeat the numeric text of their code as a
        // summary.
        if (isExtended(row.key))
            continue;
        // Cuts at the first " ."; a dot without a blank before it, as in a file name, does not end
        // the sentence.
        const QString first = row.text.trimmed().section(u" ."_qs, 0, 0);
        EXPECT_FALSE(firstSentences.contains(first))
            << row.key.toStdString() << " opens as " << firstSentences.value(first).toStdString();
        firstSentences.insert(first, row.key);
    }
}

// Technical terms mean what they say: each advice belongs to its own code.
TEST(DialUpErrorTexts, TermsAndSettingsStandWithTheirOwnCodes)
{
    for (const ErrorText& row : errorTexts().rows()) {
        // "Port" stays in Latin letters, as every technical term does.
        EXPECT_FALSE(row.text.contains(u"پورت"_qs)) << row.key.toStdString();
        // Resetting TCP/IP needs the log file the command writes its changes to.
        static const QRegularExpression reset(u"netsh int ip reset(?! \\S+\\.(txt|log)\\b)"_qs);
        // The pattern matches the command when no .txt or .log name follows it. "netsh int ip
        // reset c:\log.txt" is therefore accepted, the bare command is not.
        EXPECT_FALSE(row.text.contains(reset)) << row.key.toStdString();
    }
    EXPECT_TRUE(textOf(u"601"_qs).contains(u"Port"_qs));
    // The loop above would also pass if no text had the command, so one guide is required to have
    // it.
    EXPECT_TRUE(textOf(u"duns720"_qs).contains(u"netsh int ip reset"_qs));
    // The dial-tone setting helps when there is no dial tone (680), not when nobody answers (678).
    EXPECT_TRUE(textOf(u"duns680"_qs).contains(u"Wait for dial tone before dialing"_qs));
    EXPECT_FALSE(textOf(u"duns678"_qs).contains(u"dial tone"_qs));
    // Authorization is not authentication ("احراز هويت").
    EXPECT_TRUE(textOf(u"705"_qs).contains(u"(Authorization)"_qs));
    EXPECT_FALSE(textOf(u"705"_qs).contains(u"احراز هويت"_qs));
    EXPECT_TRUE(textOf(u"645"_qs).contains(u"احراز هويت (Authentication)"_qs));
}

TEST(DialUpErrorTexts, TextsUseTheArabicYehAndKaf)
{
    // The two letters look much the same in print but are different characters, U+06CC against
    // U+064A and U+06A9 against U+0643. A search for one does not find the other.
    for (const ErrorText& row : errorTexts().rows()) {
        EXPECT_FALSE(row.text.contains(QChar(0x06CC))) << row.key.toStdString();  // Persian yeh
        EXPECT_FALSE(row.text.contains(QChar(0x06A9))) << row.key.toStdString();  // Persian kaf
        EXPECT_FALSE(row.text.isEmpty()) << row.key.toStdString();
    }
    // Shows that the wanted letters do occur, so the loop above does not pass on text that was
    // read in a wrong encoding.
    EXPECT_TRUE(textOf(u"691"_qs).contains(QChar(0x064A)));
    EXPECT_TRUE(textOf(u"691"_qs).contains(QChar(0x0643)));
}

TEST(ErrorKey, LowersTheCaseAndDropsEveryBlankButNoOtherSpace)
{
    // A tab and a no-break space stay in the key, and so does a leading zero, because a key is
    // text and not a number. Blanks alone leave an empty key.
    const struct {
        QString typed, key;
    } cases[] = {
        {u"691"_qs, u"691"_qs},     {u"DUNS691"_qs, u"duns691"_qs},     {u"Duns 691"_qs, u"duns691"_qs},
        {u" 6 9 1 "_qs, u"691"_qs}, {u"duns6XX"_qs, u"duns6xx"_qs},     {u"   "_qs, QString()},
        {u"69\t1"_qs, u"69\t1"_qs}, {u"691\u00A0"_qs, u"691\u00A0"_qs}, {u"0691"_qs, u"0691"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorKey(c.typed), c.key) << c.typed.toStdString();
}

TEST(ParseErrorTexts, KeepsTextsAsTheyStandAndJoinsTheirLinesWithCrLf)
{
    // Covers a comment before the first row, blanks at both ends of a text, an empty line within a
    // text, and a last row.
    const QByteArray file = "# a comment line\n"
                            "@@ 1\n"
                            " leading and trailing blanks \n"
                            "@@ duns1\n"
                            "summary\n"
                            "\n"
                            "paragraph\n"
                            "@@ 2\n"
                            "last\n";
    const QList<ErrorText> rows = parseErrorTexts(file);
    // A fatal check, since the lines below index into the list.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].key, u"1"_qs);
    EXPECT_EQ(rows[0].text, u" leading and trailing blanks "_qs);
    // The line end before the next "@@" closes the row and is not part of its text, while the
    // empty line inside is kept.
    EXPECT_EQ(rows[1].text, u"summary\r\n\r\nparagraph"_qs);
    EXPECT_EQ(rows[2].text, u"last"_qs);

    // The same file checked out with CR LF line ends, or without a final line end.
    QByteArray crlf = file;
    // The result must equal the first one, so a CR already in the file may not be doubled or left
    // in a text.
    crlf.replace("\n", "\r\n");
    const QList<ErrorText> again = parseErrorTexts(crlf);
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again[1].text, rows[1].text);
    // chopped(1) takes off the last LF. value(2) gives an empty row when there are too few, where
    // an index would be out of range.
    EXPECT_EQ(parseErrorTexts(file.chopped(1)).value(2).text, u"last"_qs);
}

TEST(ParseErrorTexts, RefusesAMalformedFile)
{
    // In turn: no row, the same key twice, a row without a key, and bytes that are not valid
    // UTF-8.
    for (const QByteArray& file : {QByteArray("no rows at all\n"), QByteArray("@@ 1\na\n@@ 1\nb\n"),
                                   QByteArray("@@ \ntext\n"), QByteArray("@@ 1\n\xff\xfe\n")}) {
        EXPECT_THROW(parseErrorTexts(file), platform::PlatformError) << file.constData();
    }
}
