/*
 * Checks the text helpers behind a community card and then the card itself. The helper tests
 * compare compact counts and the split of a name around a search highlight with exact values. The
 * card tests feed it communities parsed from JSON, click its button and body, and watch which
 * signal comes out as it passes from joinable to joining to joined. The last test lays out three
 * card states at two widths and can save pictures of them.
 */
#include "components/community/community_summary_card.h"

#include "components/community/community_card_text.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using CommunityRuns = QList<CommunityCardText::TitleRun>;

// The counts 999 and 1000 lie on either side of the first unit change, so one sample shows both a
// plain and a shortened number. Without an argument the description is empty, which brings out the
// creator line.
CommunitySummary communityCardSample(const QString &description = QString())
{
    return CommunitySummary::fromJson({ { "id", 5 }, { "name", "Big cat club" }, { "description", description.toStdString() },
        { "member_count", 999 }, { "post_count", 1000 }, { "creator", { { "id", 21 }, { "display_name", "阿花" } } } });
}

TEST(CommunitySummaryCardTest, CountsAreCompact)
{
    // Thousands take k and ten thousands take 万, with one decimal. The unit is picked before
    // rounding: 9999 is 9.999 thousand and reads 10.0k, while 10000 reads 1.0万. 1250 is an exact
    // tie at 1.25 and has to round up to 1.3k.
    const std::pair<qint64, const char *> rows[] = { { 0, "0" }, { 999, "999" }, { 1000, "1.0k" }, { 1250, "1.3k" },
        { 9999, "10.0k" }, { 10000, "1.0万" }, { 123456, "12.3万" } };
    for (const auto &[count, expected] : rows) {
        SCOPED_TRACE(count);
        EXPECT_EQ(CommunityCardText::compactCount(count), QString::fromUtf8(expected));
    }
    EXPECT_EQ(CommunityCardText::counts(999, 1000), QStringLiteral("999 成员 · 1.0k 条动态"));
}

TEST(CommunitySummaryCardTest, TheHighlightIsCutOutOfTheNameAsWritten)
{
    // The highlight is trimmed and matched without regard to case, but the run carries the name's
    // own letters: " Cat " marks "cat".
    EXPECT_EQ(CommunityCardText::titleRuns(QStringLiteral("Big cat club"), QStringLiteral(" Cat ")),
        (CommunityRuns { { QStringLiteral("Big "), false }, { QStringLiteral("cat"), true }, { QStringLiteral(" club"), false } }));
    // A match at the very start yields no empty run in front of it.
    EXPECT_EQ(CommunityCardText::titleRuns(QStringLiteral("Cat club"), QStringLiteral("cat")),
        (CommunityRuns { { QStringLiteral("Cat"), true }, { QStringLiteral(" club"), false } }));
    // An empty, a blank and an absent highlight each leave the name as one plain run.
    for (const QString &highlight : { QString(), QStringLiteral("  "), QStringLiteral("dog") }) {
        SCOPED_TRACE(highlight.toStdString());
        EXPECT_EQ(CommunityCardText::titleRuns(QStringLiteral("Big cat club"), highlight),
            (CommunityRuns { { QStringLiteral("Big cat club"), false } }));
    }
    // Lower-casing "İ" makes two characters: the name is shown plain rather than cut in the wrong place.
    EXPECT_EQ(CommunityCardText::titleRuns(QStringLiteral("İstanbul cats"), QStringLiteral("cats")).size(), 1);
}

TEST(CommunitySummaryCardTest, AnEmptyDescriptionNamesTheCreator)
{
    CommunitySummaryCard card;
    card.setCommunity(communityCardSample());
    EXPECT_EQ(card.descriptionText(), QStringLiteral("阿花 创建"));
    card.setCommunity(communityCardSample(QStringLiteral("爱猫人士的聚集地")));
    EXPECT_EQ(card.descriptionText(), QStringLiteral("爱猫人士的聚集地"));
    EXPECT_EQ(card.countsText(), QStringLiteral("999 成员 · 1.0k 条动态"));
}

TEST(CommunitySummaryCardTest, JoinedCardsOpenAndJoiningCardsIgnoreTheButton)
{
    CommunitySummaryCard card;
    card.setCommunity(communityCardSample());
    card.setJoinEnabled(true);
    card.resize(360, card.heightForWidth(360));
    card.show();
    QSignalSpy taps(&card, &CommunitySummaryCard::tapped);
    QSignalSpy joins(&card, &CommunitySummaryCard::joinRequested);

    QTest::mouseClick(card.joinButton(), Qt::LeftButton);
    EXPECT_EQ(joins.count(), 1);
    // A click on the button must not also count as a tap on the card around it.
    EXPECT_EQ(taps.count(), 0);

    card.setJoining(true);
    EXPECT_FALSE(card.joinButton()->isEnabled());
    EXPECT_NE(card.findChild<QWidget *>(QStringLiteral("community-card-join-spinner")), nullptr);
    // The button is disabled while joining, so this click leaves the count at the one from before.
    QTest::mouseClick(card.joinButton(), Qt::LeftButton);
    EXPECT_EQ(joins.count(), 1);

    card.setJoining(false);
    card.setJoined(true);
    EXPECT_TRUE(card.showsChevron());
    EXPECT_FALSE(card.joinButton()->isVisible());
    // Aims 20 pixels from the right edge at mid height. With the button hidden, the press there
    // has to reach the card and open it.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(card.width() - 20, card.height() / 2));
    EXPECT_EQ(taps.count(), 1);

    // Joining is off until setJoinEnabled is called, so a fresh card's button is disabled.
    CommunitySummaryCard noJoin;
    noJoin.setCommunity(communityCardSample());
    EXPECT_FALSE(noJoin.joinButton()->isEnabled());
}

// Asserts only that the window appears; the look is for a person to judge from the saved pictures.
// Without the environment variable nothing is written. The folder has to exist, since
// QPixmap::save creates none.
TEST(CommunitySummaryCardTest, LooksRightAtTwoWidths)
{
    const QString folder = qEnvironmentVariable("CREATORS_SHOTS_DIR");
    for (const int width : { 390, 900 }) {
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0xFA, 0xF9, 0xF6));
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        // The cards are handed to the window's layout, so they are deleted with the window at the
        // end of each round.
        auto *plain = new CommunitySummaryCard;
        plain->setCommunity(communityCardSample());
        plain->setJoinEnabled(true);
        plain->setHighlight(QStringLiteral("cat"));
        layout->addWidget(plain);
        auto *joining = new CommunitySummaryCard;
        joining->setCommunity(communityCardSample(
            QStringLiteral("爱猫人士的聚集地，分享日常、领养信息与养护经验。欢迎每一位喜欢猫咪的朋友加入我们，一起交流。")));
        joining->setJoinEnabled(true);
        joining->setJoining(true);
        layout->addWidget(joining);
        auto *joined = new CommunitySummaryCard;
        // A long name tests the title's space, and the large counts are shown as 12.3万 and 4.3k.
        joined->setCommunity(CommunitySummary::fromJson({ { "id", 6 }, { "name", "一个名字非常非常非常非常非常非常非常长的社区" },
            { "description", "城市摄影" }, { "member_count", 123456 }, { "post_count", 4321 } }));
        joined->setJoined(true);
        layout->addWidget(joined);
        layout->addStretch();
        window.resize(width, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (!folder.isEmpty())
            window.grab().save(QDir(folder).filePath(QStringLiteral("creators-community-card-%1.png").arg(width)));
    }
}

} // namespace
