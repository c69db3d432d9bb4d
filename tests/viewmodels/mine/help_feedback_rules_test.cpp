/*
 * Checks the plain rules behind the help and feedback page: filtering the FAQ, telling an image
 * type from a file name, building and measuring the text to submit, naming the draft's storage key
 * and reading the page's arguments. The functions are called directly with values, without a
 * server, session or view model. submissionText and withinLength work as a pair: the first joins
 * prefix, description and diagnostics, and the second judges the description and the joined text
 * separately.
 */
#include "pages/mine/help_feedback_routes.h"
#include "viewmodels/mine/help_faq.h"
#include "viewmodels/mine/help_feedback_args.h"
#include "viewmodels/mine/help_feedback_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(HelpFaqTest, FilterMatchesQuestionOrAnswerIgnoringCase)
{
    const QList<HelpFaqItem> all = HelpFaq::items(QStringLiteral("service@example.com"));
    ASSERT_EQ(all.size(), 5);
    EXPECT_TRUE(all.last().answer.contains(QStringLiteral("发送至 service@example.com 申诉")));
    const struct {
        const char *query;
        QList<int> expected;
    } cases[] = { { "", { 0, 1, 2, 3, 4 } }, { "封禁", { 4 } }, { "up", { 0, 1 } }, { "Up主", { 0, 1 } },
        { "头像", { 2 } }, { "火星", {} } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        QList<HelpFaqItem> expected;
        for (int i : c.expected)
            expected.append(all.at(i));
        // Expected hits are positions in the full list, and whole lists are compared, so matches
        // must also keep the list's order.
        EXPECT_EQ(HelpFaq::matching(all, QString::fromUtf8(c.query)), expected);
    }
}

TEST(HelpFeedbackRulesTest, MimeTypeComesFromTheNameAlone)
{
    // Case and surrounding spaces do not matter, and the last suffix decides: f.png.txt has no
    // type. A bare "png" has no dot and therefore no suffix.
    const struct {
        const char *name;
        std::optional<QString> type;
    } cases[] = { { "a.jpg", QStringLiteral("image/jpeg") }, { "SHOT.JPG", QStringLiteral("image/jpeg") },
        { " b.jpeg ", QStringLiteral("image/jpeg") }, { "c.png", QStringLiteral("image/png") },
        { "d.WebP", QStringLiteral("image/webp") }, { "e.gif", std::nullopt }, { "png", std::nullopt },
        { "f.png.txt", std::nullopt } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HelpFeedbackRules::mimeTypeFor(QString::fromUtf8(c.name)), c.type);
    }
    // Both kinds of separator are understood on whatever platform the test runs.
    EXPECT_EQ(HelpFeedbackRules::fileNameOf(QStringLiteral("C:\\Users\\me\\shot.png")), QStringLiteral("shot.png"));
    EXPECT_EQ(HelpFeedbackRules::fileNameOf(QStringLiteral("/home/me/shot.png")), QStringLiteral("shot.png"));
}

TEST(HelpFeedbackRulesTest, LengthCountsTheTrimmedDescriptionAndTheWholeText)
{
    const QString nine = QStringLiteral("  一二三四五六七八九  ");
    const std::optional<QString> longPrefix = QString(1500, QLatin1Char('p'));
    // The joined text is 1500 + 2 + 9 + 8 + 400 = 1919 characters, where 2 is the blank line after
    // the prefix and 8 the diagnostics heading with its line breaks. That is within 2000, so the
    // refusal comes from the nine trimmed characters alone.
    const QString nineText = HelpFeedbackRules::submissionText(longPrefix, nine, true, QString(400, QLatin1Char('d')));
    EXPECT_FALSE(HelpFeedbackRules::withinLength(nine, nineText));

    const QString description(1990, QChar(0x6587));
    const std::optional<QString> diagnostics = QString(20, QLatin1Char('d'));
    // Here the description is long enough, but 1990 + 8 + 20 = 2018 exceeds the total.
    EXPECT_FALSE(HelpFeedbackRules::withinLength(
        description, HelpFeedbackRules::submissionText(std::nullopt, description, true, diagnostics)));
    // Unticked, the same diagnostics add nothing.
    EXPECT_TRUE(HelpFeedbackRules::withinLength(
        description, HelpFeedbackRules::submissionText(std::nullopt, description, false, diagnostics)));
    // The upper limit is inclusive: 2000 passes and 2001 does not.
    const QString exact(2000, QLatin1Char('x'));
    EXPECT_TRUE(HelpFeedbackRules::withinLength(exact, exact));
    EXPECT_FALSE(HelpFeedbackRules::withinLength(exact + QLatin1Char('x'), exact + QLatin1Char('x')));
}

TEST(HelpFeedbackRulesTest, SubmissionTextAndDraftKey)
{
    EXPECT_EQ(HelpFeedbackRules::submissionText(QStringLiteral("申诉：帖子 12"), QStringLiteral(" 我没有违规 "), true,
                  QStringLiteral("环境：生产")),
        QStringLiteral("申诉：帖子 12\n\n我没有违规\n\n诊断信息：\n环境：生产"));
    // A ticked box without diagnostics adds no heading either.
    EXPECT_EQ(HelpFeedbackRules::submissionText(std::nullopt, QStringLiteral("内容"), true, std::nullopt),
        QStringLiteral("内容"));
    // A missing user id becomes "guest", so signed-out drafts have a key of their own in each
    // environment.
    EXPECT_EQ(HelpFeedbackRules::draftKey(QStringLiteral("prod"), std::nullopt),
        QStringLiteral("feedback.textDraft.v1.prod.guest"));
    EXPECT_EQ(HelpFeedbackRules::draftKey(QStringLiteral("prod"), QStringLiteral("77")),
        QStringLiteral("feedback.textDraft.v1.prod.77"));
}

TEST(HelpFeedbackRoutesTest, OnlyHelpFeedbackArgsCarryASeed)
{
    HelpFeedbackArgs args;
    args.seedDiagnostics = QStringLiteral("诊断");
    args.initialType = FeedbackType::serviceSuggestion;
    const HelpFeedbackArgs read = HelpFeedbackRoutes::argsFromExtra(QVariant::fromValue(args));
    EXPECT_EQ(read.seedDiagnostics, args.seedDiagnostics);
    EXPECT_EQ(read.initialType, FeedbackType::serviceSuggestion);
    // An invalid variant, a string and a map all fall back to the defaults instead of failing.
    for (const QVariant &other : { QVariant(), QVariant(QStringLiteral("x")), QVariant(QVariantMap {}) }) {
        const HelpFeedbackArgs defaults = HelpFeedbackRoutes::argsFromExtra(other);
        EXPECT_FALSE(defaults.seedDiagnostics);
        EXPECT_FALSE(defaults.prefix);
        EXPECT_EQ(defaults.initialType, FeedbackType::featureSuggestion);
    }
}

} // namespace
