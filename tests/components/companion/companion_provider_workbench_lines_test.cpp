/*
 * Checks the texts of the provider's workbench, mostly as plain lists of lines computed from a
 * provider or a dashboard without any widget. The status panel and the qualification block each
 * get their lines from one function, and expected lists are compared whole, so a missing, extra or
 * reordered line fails. The counts come straight from JSON and have to cope with odd types. The
 * clamped text is the exception that needs font metrics, since its lines depend on the width
 * available.
 */
#include "components/companion/companion_provider_workbench_lines.h"

#include "api/companion/companion_staff.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_style.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// The end date stays unset unless a text is given, and an empty mode stands for a qualification
// that states no term.
CompanionProvider workbenchLinesProvider(const char *status, const char *mode = "", const char *validUntil = nullptr)
{
    CompanionProvider provider;
    provider.status = QString::fromLatin1(status);
    provider.qualificationMode = QString::fromLatin1(mode);
    if (validUntil)
        provider.validUntil = Instant::parseIso(QString::fromLatin1(validUntil));
    return provider;
}

TEST(CompanionProviderWorkbenchLinesTest, TheStatusPanelSaysWhatTheStageAsks)
{
    const QString invite = QStringLiteral("成为工作人员，审核通过后可自主接单");
    const QString rule = QStringLiteral("接单资格由平台单独审核，UP主认证不会自动获得接单权限。");
    // The reason is set apart from the helper, and its markup must come out as written.
    CompanionProvider rejected = workbenchLinesProvider("rejected");
    rejected.reviewReason = QStringLiteral("<b>资料不完整</b>，请补充服务介绍");
    struct Case {
        const char *what;
        CompanionProvider provider;
        QStringList lines;
    };
    // A stage's own line goes between the invitation and the rule, while the qualification's term
    // comes after the rule. The suspended cases have no stage line, just the term; 16:00 UTC on
    // June 30 becomes midnight on July 1 in Beijing.
    for (const Case &item : std::vector<Case> {
             { "no application", workbenchLinesProvider(""), { invite, rule } },
             { "pending", workbenchLinesProvider("pending"), { invite, QStringLiteral("申请审核中，通过后可设置排期并开启接单。"), rule } },
             { "rejected with its reason as written", rejected,
                 { invite, QStringLiteral("申请未通过，请根据审核原因修改资料后重新提交。"),
                     QStringLiteral("<b>资料不完整</b>，请补充服务介绍"), rule } },
             // A permanent qualification names no end even when one was sent.
             { "permanent", workbenchLinesProvider("suspended", "permanent", "2027-06-30T16:00:00Z"),
                 { invite, rule, QStringLiteral("资格期限：长期，接单以当前审核状态为准") } },
             { "dated, in Beijing time", workbenchLinesProvider("suspended", "dated", "2027-06-30T16:00:00Z"),
                 { invite, rule, QStringLiteral("资格有效至 2027-07-01 00:00（北京时间）") } },
         }) {
        SCOPED_TRACE(item.what);
        EXPECT_EQ(companionProviderStatusLines(item.provider), item.lines);
    }
}

TEST(CompanionProviderWorkbenchLinesTest, TheQualificationBlockListsTheIntroductionAndTheTerm)
{
    const QString rule = QStringLiteral("接单资格由平台审核。资格暂停后，仍可查看历史服务订单。");
    CompanionProvider permanent = workbenchLinesProvider("approved", "permanent", "2027-06-30T16:00:00Z");
    permanent.introduction = QStringLiteral("上海本地向导");
    // The introduction comes first and the rule last; the end date that was passed in is left out
    // because the mode is permanent.
    EXPECT_EQ(companionProviderQualificationLines(permanent),
        (QStringList { QStringLiteral("上海本地向导"), QStringLiteral("接单资格长期有效"), rule }));
    // With no introduction and no mode, both optional lines drop out and leave no blank entries.
    EXPECT_EQ(companionProviderQualificationLines(workbenchLinesProvider("approved")), QStringList { rule });
    EXPECT_EQ(companionProviderDisplayName(permanent), QStringLiteral("服务人员"));
}

TEST(CompanionProviderWorkbenchLinesTest, CountsReadIntegersAndTextAndShowADashForNothing)
{
    // Mixes the forms a count may take: a number as text, null, a real integer and a text that is
    // no number.
    const Json dashboard { { "counts", { { "pending_confirmation", "3" }, { "upcoming", nullptr }, { "in_service", 2 },
                                           { "other", "x" } } } };
    struct Case {
        Json dashboard;
        const char *key;
        const char *text;
    };
    // Null, a missing key and counts that are absent or not an object all give the dash. The text
    // "x" is present but unreadable, so it gives 0 instead.
    for (const Case &item : std::vector<Case> {
             { dashboard, "pending_confirmation", "3" },
             { dashboard, "upcoming", "—" },
             { dashboard, "in_service", "2" },
             { dashboard, "other", "0" },
             { dashboard, "missing", "—" },
             { Json { { "counts", Json::array({ 1 }) } }, "in_service", "—" },
             { Json::object(), "in_service", "—" },
         }) {
        SCOPED_TRACE(item.key);
        EXPECT_EQ(companionProviderCountText(item.dashboard, item.key), QString::fromUtf8(item.text));
    }
}

TEST(CompanionProviderWorkbenchLinesTest, ClampedTextKeepsToItsLinesAndCutsTheLast)
{
    const NuvoTextStyle style = CompanionStyle::standard().cardLine;
    const QString longText = QStringLiteral("五年上海本地向导，熟悉迪士尼排队规划与外滩、武康路的城市讲解，带过许多亲子家庭。").repeated(3);
    const CompanionProviderClampedText intro(longText, style, 2);
    const QStringList lines = intro.linesAt(200);
    // Asserted rather than expected, because last() on an empty list is undefined.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    // The last line is measured together with its ellipsis, so the cut has to leave room for it
    // within the 200 pixels.
    for (const QString &line : lines)
        EXPECT_LE(QFontMetrics(style.font).horizontalAdvance(line), 200);
    // The height follows the lines actually allowed, two here, and not the full length of the
    // text.
    EXPECT_EQ(intro.heightForWidth(200), 2 * QFontMetrics(style.font).lineSpacing());

    const CompanionProviderClampedText name(QStringLiteral("<b>旅行者苏苏</b>"), style, 1);
    // Text that fits stays whole, without an ellipsis; at 40 pixels the same name is cut to one
    // line that ends in it.
    EXPECT_EQ(name.linesAt(2000), QStringList { QStringLiteral("<b>旅行者苏苏</b>") });
    const QStringList cut = name.linesAt(40);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut.first().endsWith(QChar(0x2026)));
}

} // namespace
