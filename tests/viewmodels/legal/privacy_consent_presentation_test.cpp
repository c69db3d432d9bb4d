/*
 * Checks what the consent page shows for a release: date or notice, change summary, document
 * titles and the asset behind a title. Each test alters the shipped release JSON, decodes it and
 * builds the presentation with a flag for an earlier consent.
 */
#include "viewmodels/legal/privacy_consent_presentation.h"

#include "viewmodels/legal/legal_test_release.h"

#include <gtest/gtest.h>

namespace {

TEST(PrivacyConsentPresentation, EffectiveDateIsTheBeijingCalendarDay)
{
    struct Case {
        const char *effectiveAt;
        const char *date;
    };
    // The instant moves to UTC+8 before the day is taken. 16:00 UTC is midnight in Beijing, so 28
    // February 16:00 gives 1 March, while 15:59:59 on 31 March is one second short and keeps its
    // day. The last case is 00:30 UTC on 1 January.
    for (const Case &c : { Case { "2025-03-31T20:00:00Z", "2025-04-01" }, Case { "2025-03-31T15:59:59Z", "2025-03-31" },
             Case { "2025-02-28T16:00:00.000Z", "2025-03-01" }, Case { "2025-03-01T00:00:00+08:00", "2025-03-01" },
             Case { "2024-12-31T23:30:00-01:00", "2025-01-01" } }) {
        SCOPED_TRACE(c.effectiveAt);
        Json json = legaltest::shippedReleaseJson();
        json["effective_at"] = c.effectiveAt;
        const auto presentation = PrivacyConsentPresentation::bound(legaltest::release(json), false);
        EXPECT_EQ(presentation.effectiveDate(), QString::fromUtf8(c.date));
        // This relies on the shipped release having no notice, since a notice would replace the
        // date.
        EXPECT_FALSE(presentation.effectiveNotice().has_value());
    }
}

TEST(PrivacyConsentPresentation, NoticeReplacesTheDateAndSummaryNeedsPreviousConsent)
{
    Json json = legaltest::shippedReleaseJson();
    json["effective_notice"] = "本协议自发布之日起生效";
    const auto returning = PrivacyConsentPresentation::bound(legaltest::release(json), true);
    EXPECT_FALSE(returning.effectiveDate().has_value());
    EXPECT_EQ(returning.effectiveNotice(), QStringLiteral("本协议自发布之日起生效"));
    EXPECT_EQ(returning.changeSummary(), QString::fromStdString(json["change_summary"].get<std::string>()));
    EXPECT_TRUE(returning.previousConsent());

    // Same release, other flag: the summary is withheld although the JSON has one.
    const auto first = PrivacyConsentPresentation::bound(legaltest::release(json), false);
    EXPECT_FALSE(first.changeSummary().has_value());
    EXPECT_FALSE(first.previousConsent());
}

TEST(PrivacyConsentPresentation, DocumentsAreUserAgreementThenPrivacyPolicy)
{
    // Listed the other way round in the release: the titles keep their fixed order.
    Json json = legaltest::shippedReleaseJson();
    std::swap(json["documents"][0], json["documents"][1]);
    const auto presentation = PrivacyConsentPresentation::bound(legaltest::release(json), false);
    ASSERT_EQ(presentation.documents().size(), 2);
    EXPECT_EQ(presentation.documentTitles(), (QList<QString> { QStringLiteral("用户协议"), QStringLiteral("隐私政策") }));
    // These paths are spelled out, so they must change together with the shipped release.
    EXPECT_EQ(presentation.assetFor(QStringLiteral("用户协议")),
        QStringLiteral("assets/legal/releases/user-agreement-20250301.html"));
    EXPECT_EQ(presentation.assetFor(QStringLiteral("隐私政策")),
        QStringLiteral("assets/legal/releases/privacy-policy-20250301.html"));
    EXPECT_FALSE(presentation.assetFor(QStringLiteral("其他")).has_value());
}

} // namespace
