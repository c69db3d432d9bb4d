/*
 * Checks the configuration values a build carries and two text rules: how version and build number
 * join into a label, and which timeout texts are accepted.
 */
#include "config/app_config.h"
#include "config/build_config.h"

#include <gtest/gtest.h>

TEST(AppConfigTest, BuildValuesAndBase)
{
    const AppConfig &config = AppConfig::current();
    // The developer build these tests are built as names the local platform's environment unless configured
    // otherwise; a packaged build names production.
    EXPECT_EQ(config.environment, QStringLiteral(MAROVANE_BUILD_ENVIRONMENT));
    EXPECT_EQ(AppConfig::buildType(), QStringLiteral(MAROVANE_BUILD_TYPE));
    EXPECT_EQ(config.channel, QStringLiteral("prod"));
    EXPECT_EQ(config.version, QStringLiteral("1.0.0"));
    EXPECT_EQ(config.buildNumber, QStringLiteral("1"));
    EXPECT_EQ(config.platform, QStringLiteral("windows"));
    EXPECT_EQ(config.networkTimeout, 15000);
    // Only the end of the address is fixed here; what comes before the path is left open.
    EXPECT_TRUE(config.apiBaseUrl().endsWith(QStringLiteral("/api/v1")));
}

TEST(AppConfigTest, VersionLabel)
{
    // The version is trimmed and decides whether there is a label: " 2.1.0 " with build 7 gives
    // "2.1.0 (7)", while an empty version gives an empty label even with build 42. An empty build
    // only drops the brackets.
    const struct {
        const char *version;
        const char *build;
        const char *expected;
    } cases[] = {
        {"1.0.0", "42", "1.0.0 (42)"}, {"1.0.0", "", "1.0.0"}, {" 2.1.0 ", "7", "2.1.0 (7)"}, {"", "42", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        AppConfig config;
        config.version = QString::fromUtf8(c.version);
        config.buildNumber = QString::fromUtf8(c.build);
        EXPECT_EQ(config.versionLabel(), QString::fromUtf8(c.expected));
    }
}

TEST(AppConfigTest, TimeoutText)
{
    // Spaces around the number are allowed, spaces inside are not. Zero and negative numbers are
    // refused like text that is no number, so a result that holds a value is positive.
    const struct {
        const char *text;
        std::optional<int> expected;
    } cases[] = {
        {"15000", 15000}, {" 15000 ", 15000}, {"0", std::nullopt}, {"-5", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"15 000", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AppConfig::parseNetworkTimeout(QString::fromUtf8(c.text)), c.expected);
    }
}
