/*
 * Checks which banner addresses reach the launch callback and what open() reports back. Each table
 * row runs through a fresh opener whose callback records the URL it is handed, so the test sees
 * both the result and whether a launch took place. Separate tests cover a callback that declines
 * or throws, an absent address, and the web domain built into the program.
 */
#include "services/home/banner_url_opener.h"

#include "support/run_task.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct BannerUrlCase {
    const char *address;
    bool launched;
};

class BannerUrlOpenerTest : public testing::TestWithParam<BannerUrlCase> {};

TEST_P(BannerUrlOpenerTest, LaunchesOnlyHttpsAddressesOfTheWebDomainOnPort443WithoutUserInformation)
{
    const BannerUrlCase &row = GetParam();
    QStringList launched;
    // The callback itself reports success, so a false result for a row comes from the opener's own
    // refusal.
    BannerUrlOpener opener(QStringLiteral("marovane.com"), [&](const QUrl &url) {
        launched << url.toString();
        return true;
    });
    EXPECT_EQ(testsupport::runTask(opener.open(QString::fromUtf8(row.address))), row.launched);
    // The return value alone would miss an opener that launches and then answers false, or one
    // that launches twice.
    EXPECT_EQ(launched.size(), row.launched ? 1 : 0);
}

// Several rows are near pairs: port 443 passes and 8443 fails; a subdomain passes, but the same
// ending without a dot before it fails. Outer blanks and capitals in the host are tolerated, while
// a lone "@" with no user name is refused.
INSTANTIATE_TEST_SUITE_P(Addresses, BannerUrlOpenerTest,
    testing::Values(BannerUrlCase { "https://marovane.com/events", true },
        BannerUrlCase { "https://www.marovane.com/a?b=1", true },
        BannerUrlCase { "https://a.b.c.marovane.com/", true },
        BannerUrlCase { "https://marovane.com:443/x", true },
        BannerUrlCase { "  https://MAROVANE.com/x  ", true },
        BannerUrlCase { "http://marovane.com/x", false },
        BannerUrlCase { "https://marovane.com:8443/x", false },
        BannerUrlCase { "https://user@marovane.com/x", false },
        BannerUrlCase { "https://user:pw@marovane.com/x", false },
        BannerUrlCase { "https://@marovane.com/x", false },
        BannerUrlCase { "https://evilmarovane.com/x", false },
        BannerUrlCase { "https://marovane.com.evil.cn/x", false },
        BannerUrlCase { "javascript:alert(1)", false },
        BannerUrlCase { "marovane.com/x", false },
        BannerUrlCase { "", false },
        BannerUrlCase { "https://", false }));

TEST(BannerUrlOpenerOutcomeTest, ARefusedOrThrowingLaunchAndANoneAddressYieldFalse)
{
    BannerUrlOpener refusing(QStringLiteral("marovane.com"), [](const QUrl &) { return false; });
    EXPECT_FALSE(testsupport::runTask(refusing.open(QStringLiteral("https://marovane.com/"))));
    // The bool return type must be spelled out: the body only throws, so the deduced type would be
    // void and would not fit the callback.
    BannerUrlOpener throwing(QStringLiteral("marovane.com"), [](const QUrl &) -> bool { throw std::runtime_error("no"); });
    EXPECT_FALSE(testsupport::runTask(throwing.open(QStringLiteral("https://marovane.com/"))));
    int calls = 0;
    // This callback would answer true from its first call, so the false result shows that an
    // absent address is never handed on.
    BannerUrlOpener counting(QStringLiteral("marovane.com"), [&](const QUrl &) { return ++calls > 0; });
    EXPECT_FALSE(testsupport::runTask(counting.open(std::nullopt)));
    EXPECT_EQ(calls, 0);
}

TEST(BannerUrlOpenerOutcomeTest, TheBuildsWebDomainIsTheWebOriginWithoutWww)
{
    // The default build: web pages on www.marovane.com, the API on api.marovane.com.
    EXPECT_FALSE(BannerUrlOpener::platformWebDomain().startsWith(QStringLiteral("www.")));
    EXPECT_FALSE(BannerUrlOpener::platformWebDomain().isEmpty());
}

} // namespace
