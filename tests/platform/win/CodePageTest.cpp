#include "platform/win/CodePage.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

struct Case {
    const char16_t* text;
    QByteArray bytes;
};

TEST(CodePage, PersianLettersAndMissingCharactersToBytes)
{
    const Case cases[] = {
        {u"Drevik 2.9.7", "Drevik 2.9.7"},
        {u"\u06A9\u064A\u067E\u06AF\u0686\u0698", "\x98\xED\x81\x90\x8D\x8E"},  // ک ي پ گ چ ژ
        // Farsi yeh and the Persian and Arabic-Indic digits are not in the code page: their best fit is.
        {u"\u0633\u06CC\u0633\u062A\u0645\u06F1", "\xD3\xED\xD3\xCA\xE3"
                                                  "1"},  // سیستم۱
        {u"\u06F0\u06F9\u0660\u0669", "0909"},
        {u"\u06C0", "?"},
        {u"a\u4E2Db", "a?b"},
        {u"x\U0001F600y", "x?y"},  // a surrogate pair is one character
        {u"\xD83D", "?"},          // a lone surrogate
        {u"\u00D7\u00E9", "\xD7\xE9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::toAnsi(QString::fromUtf16(c.text)), c.bytes) << QString::fromUtf16(c.text).toStdString();
}

TEST(CodePage, BytesToText)
{
    EXPECT_EQ(platform::fromAnsi(QByteArray("\x98\xED\x81 ok", 6)), QString::fromUtf16(u"\u06A9\u064A\u067E ok"));
    EXPECT_EQ(platform::fromAnsi(QByteArray("\0\x7F", 2)), QString::fromUtf16(u"\u0000\u007F", 2));
}

// The C library's own table of the code page is the reference for every byte.
TEST(CodePage, EveryByteMatchesTheSystemTableBothWays)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP1256");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
    for (int code = 1; code < 256; ++code) {
        char in = static_cast<char>(code);
        char16_t out = 0;
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(&out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1)) << code;
        EXPECT_EQ(platform::ansiChar(static_cast<unsigned char>(code)).unicode(), out) << code;
        EXPECT_EQ(platform::ansiCode(QChar(out)), code) << code;
    }
    iconv_close(cd);
}

}  // namespace
