/*
 * Checks how a stored consent record becomes display text: its acceptance time in Beijing time,
 * and the titles for the record and its documents. The time cases pass plain strings straight to
 * the formatter. The title cases start from one record and change its purpose step by step.
 */
#include "viewmodels/legal/legal_consent_history.h"

#include <gtest/gtest.h>

namespace {

Json record(const char *acceptedAt = "2024-06-30T20:00:00Z")
{
    return Json { { "accepted_at", acceptedAt },
        { "documents",
            Json::array({ Json { { "type", "user_agreement" }, { "revision", "ua-1" }, { "sha256", "a" } },
                Json { { "type", "privacy_policy" }, { "revision", "pp-1" }, { "sha256", "b" } } }) } };
}

TEST(LegalConsentHistory, ConsentTimeIsShownInBeijingTime)
{
    struct Case {
        const char *acceptedAt;
        const char *shown;
    };
    // Beijing is UTC+8, so 20:00 UTC on 30 June becomes 04:00 on 1 July. An offset is resolved
    // first: 12:00 at -05:00 is 17:00 UTC, then 01:00 the next day. Fractions are cut, not
    // rounded. Text that is no time, or empty, gives a fixed fallback.
    for (const Case &c : { Case { "2024-06-30T20:00:00Z", "2024-07-01 04:00:00（北京时间）" },
             // Without a zone the server's time is UTC.
             Case { "2024-06-30T20:00:00", "2024-07-01 04:00:00（北京时间）" },
             Case { " 2024-06-30T20:00:00.123456 ", "2024-07-01 04:00:00（北京时间）" },
             Case { "2024-07-01T04:00:00+08:00", "2024-07-01 04:00:00（北京时间）" },
             Case { "2024-07-01T04:00:00+0800", "2024-07-01 04:00:00（北京时间）" },
             Case { "2024-06-30T23:59:59.999z", "2024-07-01 07:59:59（北京时间）" },
             Case { "2024-06-30T12:00:00-05:00", "2024-07-01 01:00:00（北京时间）" },
             Case { "昨天", "时间暂不可用" }, Case { "", "时间暂不可用" } }) {
        SCOPED_TRACE(c.acceptedAt);
        EXPECT_EQ(LegalConsentHistory::formatConsentTime(QString::fromUtf8(c.acceptedAt)), QString::fromUtf8(c.shown));
    }
}

TEST(LegalConsentHistory, TitlesByPurposeAndDocumentType)
{
    // The record starts without a purpose, which yields the same general title as bootstrap.
    Json r = record();
    EXPECT_EQ(LegalConsentHistory::recordTitle(r), QStringLiteral("协议确认"));
    r["purpose"] = "contact_match";
    EXPECT_EQ(LegalConsentHistory::recordTitle(r), QStringLiteral("通讯录匹配"));
    r["purpose"] = "diagnostic_feedback";
    EXPECT_EQ(LegalConsentHistory::recordTitle(r), QStringLiteral("诊断反馈"));
    r["purpose"] = "bootstrap";
    EXPECT_EQ(LegalConsentHistory::recordTitle(r), QStringLiteral("协议确认"));
    EXPECT_EQ(LegalConsentHistory::documentTitle(r["documents"][1]), QStringLiteral("隐私政策"));
    EXPECT_EQ(LegalConsentHistory::documentTitle(r["documents"][0]), QStringLiteral("用户协议"));
}

} // namespace
