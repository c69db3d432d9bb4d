#include "utils/personal_qr_code.h"

#include "support/client_error_expect.h"

#include <gtest/gtest.h>

namespace {

TEST(PersonalQrCodeTest, AcceptsCoboIdsAndLegacyCodes)
{
    const char *valid[] = {
        "abcdef", // 6 characters, starting with a letter
        "Z_9_a_b", // underscores and digits after the first letter
        "abcdefghij0123456789", // 20 characters
        "0123456789abcdef01234567", // legacy code: 24 lower-case hexadecimal digits
    };
    for (const char *id : valid) {
        SCOPED_TRACE(id);
        EXPECT_EQ(personalQrPayload(QString::fromUtf8(id)), QStringLiteral("marovane://user/") + QString::fromUtf8(id));
    }
}

TEST(PersonalQrCodeTest, RejectsOtherIds)
{
    const char *invalid[] = {
        "abcde", // 5 characters
        "abcdefghij0123456789x", // 21 characters
        "1abcdef", // starts with a digit
        "_abcdef", // starts with an underscore
        "abc-def", // a character outside the set
        "0123456789ABCDEF01234567", // upper-case hexadecimal digits
        "0123456789abcdef0123456", // 23 hexadecimal digits
        "abcdef\n", // a trailing newline must not pass the full match
        "",
    };
    for (const char *id : invalid) {
        SCOPED_TRACE(id);
        EXPECT_EQ(testsupport::refusedArgumentOf([&] { (void)personalQrPayload(QString::fromUtf8(id)); }),
            QStringLiteral("Invalid argument (coboId): 不是有效的 CoBo_ID"));
    }
}

} // namespace
