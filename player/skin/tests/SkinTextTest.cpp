// The layout and colour text readers.
#include "skin/SkinText.h"
#include "skin/SkinModule.h"

#include <gtest/gtest.h>

using namespace orvel::skin;

// ReadSkinInt matches keys without regard to case and takes the first matching line, so
// nexttop=147 wins over NEXTTOP=5. It reads only the value's first three characters: "-100" gives
// -10 and "1000" gives 100. A leading blank is skipped, a space before "=" belongs to the key, and
// an empty or absent value gives no number.
TEST(SkinText, NumbersFromTheFirstThreeCharacters) {
    const QByteArray text = "[Buttons]\r\nVersion=2\r\nEq1Left=-100\r\nekimgbtn1left=600\r\n"
                            "big=1000\r\nnexttop=147\r\nNEXTTOP=5\r\nblank= 5\r\ntrail=5 \r\n"
                            "fontsize =8\r\nempty=\r\nword=abc\r\n//end for eq bands\r\nlast=7";
    struct Case {
        const char* key;
        std::optional<int> want;
    } cases[] = {{"Eq1Left", -10}, {"EKIMGBTN1LEFT", 600}, {"big", 100},
                 {"NEXTtop", 147}, {"blank", 5},           {"fontsize ", 8},
                 {"fontsize", {}}, {"empty", {}},          {"missing", {}},
                 {"last", 7},      {"Version", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadSkinInt(text, c.key), c.want) << c.key;
    // A trailing space, letters, or a lone minus sign throw SkinError instead of giving no number.
    EXPECT_THROW(ReadSkinInt(text, "trail"), SkinError);
    EXPECT_THROW(ReadSkinInt(text, "word"), SkinError);
    EXPECT_THROW(ReadSkinInt("x=-\n", "x"), SkinError);
}

TEST(SkinText, Colours) {
    const QByteArray text = "[Text]\nSelectedBG=#6788C9\nNormal=#6aceff\nMenus2=\nBad=#12345G\n"
                            "Short=#123\nAny=x2C96ED\n";
    // platformColor puts blue in the high byte and red in the low one, so #6788C9 becomes
    // 0x00C98867. The first character need not be '#', as "x2C96ED" shows.
    EXPECT_EQ(platformColor(*ReadSkinColorText(text, "selectedbg")), 0x00C98867u);
    EXPECT_EQ(platformColor(*ReadSkinColorText(text, "Normal")), 0x00FFCE6Au);
    EXPECT_EQ(platformColor(*ReadSkinColorText(text, "Any")), 0x00ED962Cu);
    // An empty value or an absent key gives an empty optional. A non-hex digit or fewer than six
    // digits throws.
    EXPECT_FALSE(ReadSkinColorText(text, "Menus2"));
    EXPECT_FALSE(ReadSkinColorText(text, "Hint1"));
    EXPECT_THROW(ReadSkinColorText(text, "Bad"), SkinError);
    EXPECT_THROW(ReadSkinColorText(text, "Short"), SkinError);
}

TEST(SkinModule, NotAModule) {
    QString error;
    // Bytes that are not a module, and a file that does not exist, both give null; the first also
    // fills the error text.
    EXPECT_EQ(SkinResourceModule::fromBytes("hello", &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(SkinResourceModule::fromFile("/nonexistent/x.skn", &error), nullptr);
}
