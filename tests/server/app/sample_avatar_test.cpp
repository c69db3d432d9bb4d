#include "world/picture_painter.h"

#include <gtest/gtest.h>

namespace {

// The sample world's painted avatars carry the name's letter: markup or punctuation in front of a name is passed over.
TEST(SampleAvatarTest, TheLetterIsTheFirstLetterDigitOrPictographOfTheName)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("林小雨"), QStringLiteral("林") },
        { QStringLiteral("<b>粗体</b>阿木"), QStringLiteral("b") },
        { QStringLiteral("《书》"), QStringLiteral("书") },
        { QStringLiteral(" 7号"), QStringLiteral("7") },
        { QStringLiteral("<\U0001F431"), QStringLiteral("\U0001F431") },
        { QStringLiteral("!?"), QStringLiteral("!") },
    };
    for (const auto &[name, letter] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(picturePainter::avatarLetter(name), letter);
    }
}

} // namespace
