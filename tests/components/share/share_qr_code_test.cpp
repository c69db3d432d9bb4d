#include "components/share/share_qr_code.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// True when the 7x7 finder square at (left, top) has its dark ring, light ring and dark 3x3 core.
bool hasShareQrFinderAt(const ShareQrCode &code, int left, int top)
{
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const int ring = std::max(std::abs(x - 3), std::abs(y - 3));
            if (code.dark(left + x, top + y) != (ring != 2))
                return false;
        }
    }
    return true;
}

TEST(ShareQrCodeTest, EncodesTextWithItsThreeFinderSquares)
{
    // The encoder is loaded on the first code; every later code uses it as loaded.
    const QString texts[] = {QStringLiteral("https://marovane.example/share/post/123"), QStringLiteral("群二维码")};
    for (const QString &text : texts) {
        const ShareQrCode code(text);
        ASSERT_FALSE(code.isEmpty()) << text.toStdString();
        EXPECT_EQ(code.text(), text);
        EXPECT_EQ((code.width() - 21) % 4, 0);
        const int far = code.width() - 7;
        EXPECT_TRUE(hasShareQrFinderAt(code, 0, 0));
        EXPECT_TRUE(hasShareQrFinderAt(code, far, 0));
        EXPECT_TRUE(hasShareQrFinderAt(code, 0, far));
        EXPECT_FALSE(hasShareQrFinderAt(code, far, far));
    }
}

TEST(ShareQrCodeTest, TextThatCannotBeEncodedGivesAnEmptyCode)
{
    EXPECT_TRUE(ShareQrCode(QString()).isEmpty());
    // Past the 2,331 bytes a code of error correction M holds at its largest.
    EXPECT_TRUE(ShareQrCode(QString(3000, QLatin1Char('a'))).isEmpty());
    EXPECT_TRUE(ShareQrCode().isEmpty());
}

} // namespace
