/*
 * Checks that an invite link is built from a trimmed, percent-encoded code and an https origin,
 * and that a blank code or an unusable origin gives no link.
 */
#include "services/companion/companion_invite_link.h"

#include <gtest/gtest.h>

namespace {

TEST(CompanionInviteLinkTest, CarriesTheTrimmedCodeAsItsOnlyParameter)
{
    const QString origin = QStringLiteral("https://www.marovane.test/");
    const std::vector<std::pair<const char *, std::optional<const char *>>> rows = {
        { " AB12 ", "https://www.marovane.test/invite.html?code=AB12" },
        { "a+b&c=d 邀", "https://www.marovane.test/invite.html?code=a%2Bb%26c%3Dd%20%E9%82%80" },
        { "   ", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &[code, expected] : rows) {
        SCOPED_TRACE(code);
        const std::optional<QUrl> link = companionInviteLink(QString::fromUtf8(code), origin);
        ASSERT_EQ(link.has_value(), expected.has_value());
        if (link) {
            EXPECT_EQ(link->toString(QUrl::FullyEncoded), QString::fromLatin1(*expected));
        }
    }
    // A plus sign in a query is often read as a space, so it has to travel as %2B; decoding the
    // link then gives a+b back.
    const std::optional<QUrl> plus = companionInviteLink(QStringLiteral("a+b"), origin);
    ASSERT_TRUE(plus);
    EXPECT_EQ(plus->query(QUrl::FullyDecoded), QStringLiteral("code=a+b"));
    // Plain http, https without a host and a string without a scheme are all refused as origins.
    for (const char *bad : { "http://www.marovane.test", "https://", "invite", "" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(companionInviteLink(QStringLiteral("AB12"), QString::fromLatin1(bad)));
    }
}

} // namespace
