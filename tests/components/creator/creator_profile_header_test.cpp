/*
 * Feeds view states through CreatorProfileHeaderContent::of into one header per test and reads
 * back its pills, labels, cover kind, avatar decoration and menus. The fixture's header stays
 * alive across several setContent calls within a test, so the checks also cover what an update
 * must clear from the content before it. Layout tests set the content and size first and then let
 * posted events run, because the pills are not placed at once. Menu tests wait on conditions in
 * the same way, since entries appear and leave later than the click.
 */
#include "components/creator/creator_profile_header.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_anchored_menu.h"
#include "components/creator/creator_pill_button.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/membership/membership_profile_badge.h"
#include "components/membership/membership_profile_surface.h"
#include "components/post/post_follow_button.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_detail_view_state.h"
#include "viewmodels/membership/membership_decoration_source.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The baseline that each test edits. The counts cover three display forms: 12345 is shown as 1.2万,
// 999 as it is and 1500 as 1.5k. The creator id 9 and the user id 77 differ on purpose, so that a
// decoration looked up with the wrong one is noticed.
CreatorDetailViewState creatorHeaderState()
{
    CreatorDetailViewState state;
    state.detail.summary.id = 9;
    state.detail.summary.displayName = QStringLiteral("阿岚");
    state.detail.summary.followerCount = 12345;
    state.detail.summary.postCount = 999;
    state.detail.summary.likeCount = 1500;
    state.detail.userId = 77;
    return state;
}

// Encodes a small red image in memory, which gives the cover test bytes that really decode without
// needing a file on disk.
QByteArray creatorHeaderPng()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CreatorProfileHeaderFixture : public ::testing::Test {
protected:
    // The order of these members matters: the container's override uses net, and the header's
    // decoration source uses the container. C++ builds them in this order and destroys them in
    // reverse, so the header goes first.
    NetworkClientFixture net;
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()) } };
    CreatorProfileHeader header { MembershipDecorationSource { container } };

    void SetUp() override
    {
        // isVisible() is true only when the ancestors are shown too, so without show() the
        // visibility checks on the child widgets would fail.
        header.resize(390, 420);
        header.show();
    }
};

TEST_F(CreatorProfileHeaderFixture, ShowsTheStateAsTheActionRowAsks)
{
    struct Case {
        const char *name;
        std::function<void(CreatorDetailViewState &)> edit;
        bool isOwner;
        bool joining;
        // The visible community pill's text (empty: none), whether it is busy, and the last pill's text.
        QString community;
        bool communityBusy;
        QString last;
        bool followBusy;
    };
    // Builds an edit for the table. The inner lambda captures isJoined by value because it is
    // stored in a Case and runs after this call has returned.
    const auto joined = [](bool isJoined) {
        return [isJoined](CreatorDetailViewState &s) { s.detail.entryCommunity = EntryCommunity { 3, QStringLiteral("山城"), isJoined }; };
    };
    // Two rows separate the flags from their effect. "joined" passes joining as true and still
    // expects an idle pill, so busy applies only to a pill that offers to join. "owner not joined"
    // expects the enter text, because an owner isn't asked to join.
    const QList<Case> cases {
        { "no entry community", [](CreatorDetailViewState &) {}, false, false, {}, false, QStringLiteral("关注"), false },
        { "owner without community", [](CreatorDetailViewState &) {}, true, false, {}, false, QStringLiteral("编辑主页"), false },
        { "not joined", joined(false), false, false, QStringLiteral("加入社区"), false, QStringLiteral("关注"), false },
        { "joining", joined(false), false, true, QStringLiteral("加入社区"), true, QStringLiteral("关注"), false },
        { "joined", joined(true), false, true, QStringLiteral("进入社区"), false, QStringLiteral("关注"), false },
        { "owner not joined", joined(false), true, false, QStringLiteral("进入社区"), false, QStringLiteral("编辑主页"), false },
        { "following", [](CreatorDetailViewState &s) { s.detail.summary.isFollowing = true; }, false, false, {}, false,
            QStringLiteral("已关注"), false },
        { "follow submitting", [](CreatorDetailViewState &s) { s.followSubmitting = true; }, false, false, {}, false,
            QStringLiteral("关注"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh state, but the header is shared. The follow pill must therefore
        // drop the "following" text again when the next case, "follow submitting", arrives.
        CreatorDetailViewState state = creatorHeaderState();
        c.edit(state);
        header.setContent(CreatorProfileHeaderContent::of(state, c.isOwner, c.joining, false));
        CreatorPillButton *community = header.communityButton();
        // A hidden pill is read as an empty string, so one comparison covers both its presence and
        // its text, whatever text the hidden button still holds.
        EXPECT_EQ(community->isVisible() ? community->text() : QString(), c.community);
        if (community->isVisible()) {
            EXPECT_EQ(community->isBusy(), c.communityBusy);
            EXPECT_EQ(community->isEnabled(), !c.communityBusy);
        }
        const bool owner = header.editButton()->isVisible();
        // Exactly one of the two pills is visible: edit for the owner, follow for others. Both
        // hidden or both shown would make the two values equal and fail here.
        EXPECT_NE(owner, header.followButton()->isVisible());
        EXPECT_EQ(owner ? header.editButton()->text() : header.followButton()->text(), c.last);
        if (!owner) {
            EXPECT_EQ(header.followButton()->isBusy(), c.followBusy);
            EXPECT_EQ(header.followButton()->isEnabled(), !c.followBusy);
        }
    }
}

TEST_F(CreatorProfileHeaderFixture, DrawsTheCreatorsTexts)
{
    CreatorDetailViewState state = creatorHeaderState();
    header.setContent(CreatorProfileHeaderContent::of(state, false, false, false));
    // This pointer is used again after the second setContent, so the header has to update and show
    // this label, not replace it with a new one.
    auto *tag = header.findChild<QLabel *>(QStringLiteral("creator-profile-tag"));
    EXPECT_FALSE(tag->isVisible()) << "no main interests, no tag";
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("creator-profile-intro"))->text(), QStringLiteral("这个 UP 主还没有填写简介"));
    // The figures and their captions share one label, so the test looks for each piece within the
    // whole text and doesn't fix their order or the markup between them.
    const QString stats = header.findChild<QLabel *>(QStringLiteral("creator-profile-stats"))->text();
    for (const char *shown : { "1.2万", "粉丝", "999", "内容", "1.5k", "获赞" })
        EXPECT_TRUE(stats.contains(QString::fromUtf8(shown))) << shown;

    CreatorTaxonomyItem interest;
    interest.name = QStringLiteral("摄影");
    state.detail.summary.mainInterests = { interest };
    state.detail.summary.intro = QStringLiteral("拍城市");
    header.setContent(CreatorProfileHeaderContent::of(state, false, false, false));
    EXPECT_TRUE(tag->isVisible());
    EXPECT_EQ(tag->text(), QStringLiteral("摄影"));
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("creator-profile-intro"))->text(), QStringLiteral("拍城市"));
}

TEST_F(CreatorProfileHeaderFixture, CoverBytesComeBeforeTheUrlAndTheUrlBeforeTheGradient)
{
    // One content object is stripped step by step. The URL is already set while the bytes win, so
    // the first check proves the ranking and not just that bytes work alone.
    CreatorProfileHeaderContent content = CreatorProfileHeaderContent::of(creatorHeaderState(), false, false, false);
    content.coverUrl = QStringLiteral("https://cdn.example/cover.webp");
    content.coverBytes = creatorHeaderPng();
    header.setContent(content);
    EXPECT_EQ(header.cover(), CreatorProfileHeader::Cover::bytes);
    content.coverBytes.reset();
    header.setContent(content);
    EXPECT_EQ(header.cover(), CreatorProfileHeader::Cover::network);
    // A URL of blanks counts as no URL, so the header falls through to the gradient and doesn't
    // start a network cover.
    content.coverUrl = QStringLiteral("  ");
    header.setContent(content);
    EXPECT_EQ(header.cover(), CreatorProfileHeader::Cover::gradient);
    // The blank URL is still in place here, so the only possible source is the undecodable bytes.
    // The fallback after failed decoding is therefore the gradient.
    content.coverBytes = QByteArray("not a picture");
    header.setContent(content);
    EXPECT_EQ(header.cover(), CreatorProfileHeader::Cover::gradient) << "bytes that do not decode leave the default";
}

TEST_F(CreatorProfileHeaderFixture, WearsTheDecorationOfTheDetailsUser)
{
    CreatorDetailViewState state = creatorHeaderState();
    header.setContent(CreatorProfileHeaderContent::of(state, false, false, false));
    // The expected 77 is detail.userId, not the summary id 9. The decoration and the surface have
    // to agree on the user they are drawn for.
    EXPECT_EQ(header.avatarDecoration()->userId(), 77);
    EXPECT_EQ(header.surface()->userId(), 77);
    EXPECT_EQ(header.avatarDecoration()->avatarSize(), 64);
    auto *preview = header.avatarDecoration()->findChild<QWidget *>(QStringLiteral("creator-profile-avatar"));
    // Stops the test before the pointer is used if the avatar isn't found under the decoration.
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->isEnabled()) << "no picture to open full screen";
    EXPECT_TRUE(header.findChild<QLabel *>(QStringLiteral("creator-avatar-verification"))->isVisible());

    // A creator without a user id is passed on as 0, and the header must still show the name. The
    // counts of one after this second setContent prove that an update reuses the badge and the
    // verification mark and doesn't add another pair.
    state.detail.userId.reset();
    header.setContent(CreatorProfileHeaderContent::of(state, false, false, false));
    EXPECT_EQ(header.avatarDecoration()->userId(), 0);
    EXPECT_EQ(header.surface()->userId(), 0);
    EXPECT_EQ(header.findChildren<MembershipProfileBadge *>().size(), 1);
    EXPECT_EQ(header.findChildren<QLabel *>(QStringLiteral("creator-avatar-verification")).size(), 1);
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("creator-profile-name"))->text(), QStringLiteral("阿岚"));
}

TEST_F(CreatorProfileHeaderFixture, TheTopBarShowsTheMenuOrTheShareButton)
{
    struct Case {
        const char *name;
        bool share;
        bool menu;
        bool moreShown;
    };
    // The more button appears only when sharing is possible and no relationship menu is set. With
    // both, the menu takes the place and the button stays hidden.
    for (const Case &c : { Case { "neither", false, false, false }, Case { "share only", true, false, true },
             Case { "menu only", false, true, false }, Case { "both", true, true, false } }) {
        SCOPED_TRACE(c.name);
        // Passing null has to leave the header without a menu. Each menu case hands over a new
        // button, so "both" also replaces the one set by "menu only".
        header.setRelationshipMenu(c.menu ? new QToolButton : nullptr);
        header.setContent(CreatorProfileHeaderContent::of(creatorHeaderState(), false, false, c.share));
        EXPECT_EQ(header.moreButton()->isVisible(), c.moreShown);
        EXPECT_EQ(header.relationshipMenu() != nullptr, c.menu);
        EXPECT_TRUE(header.findChild<QToolButton *>(QStringLiteral("creator-profile-back"))->isVisible());
    }
}

TEST_F(CreatorProfileHeaderFixture, TheMoreButtonSharesThroughItsMenu)
{
    header.setContent(CreatorProfileHeaderContent::of(creatorHeaderState(), false, false, true));
    QSignalSpy shared(&header, &CreatorProfileHeader::sharePressed);
    // A closed menu leaves later; the open one is the visible entry.
    const auto entry = [&]() -> QPushButton * {
        // findChildren also returns hidden entries, and a menu that is closing may still own one
        // with the same name. Taking the first match could therefore yield the old entry.
        for (QPushButton *button : header.findChildren<QPushButton *>(QStringLiteral("creator-profile-share")))
            if (button->isVisible())
                return button;
        return nullptr;
    };

    QTest::mouseClick(header.moreButton(), Qt::LeftButton);
    runUntil([&] { return entry() != nullptr; });
    EXPECT_EQ(entry()->findChild<QLabel *>(QStringLiteral("nuvo-menu-label"))->text(), QStringLiteral("分享主页"));
    entry()->click();
    // Waits because the signal may come after click() returns, for example once the menu has
    // closed.
    runUntil([&] { return shared.size() == 1; });

    QTest::mouseClick(header.moreButton(), Qt::LeftButton);
    runUntil([&] { return entry() != nullptr; });
    // The key event goes straight to the visible menu, so the test doesn't depend on which window
    // holds the keyboard focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    for (NuvoAnchoredMenu *menu : header.findChildren<NuvoAnchoredMenu *>())
        if (menu->isVisible())
            QCoreApplication::sendEvent(menu, &escape);
    runUntil([&] { return !entry(); });
    // Gives a late share signal time to arrive before the count is read. The expected 1 is the
    // share from the first menu, so a second one would show up here.
    testsupport::runUntilSettled();
    EXPECT_EQ(shared.size(), 1) << "closing the menu shares nothing";
}

TEST_F(CreatorProfileHeaderFixture, PillsThatDoNotFitBesideTheAvatarWrap)
{
    CreatorDetailViewState state = creatorHeaderState();
    state.detail.entryCommunity = EntryCommunity { 3, QStringLiteral("山城"), false };
    // The content is the owner's, so the row holds the community pill and the edit pill, not the
    // follow pill.
    header.setContent(CreatorProfileHeaderContent::of(state, true, false, false));
    testsupport::runUntilSettled();
    QWidget *community = header.communityButton();
    QWidget *edit = header.editButton();
    EXPECT_EQ(community->y(), edit->y());
    // right() is the last pixel inside a pill, hence the extra 1. A community pill ending at 189
    // beside an edit pill at 200 gives 200 - 189 - 1 = 10, the gap between pills in a row.
    EXPECT_EQ(edit->x() - community->geometry().right() - 1, 10);
    EXPECT_EQ(edit->geometry().right(), community->parentWidget()->width() - 1) << "aligned right";

    // At 200 px, 96 px are kept free on the left and 16 px are padding on the right. That leaves
    // 88 px for the row, too little for both pills side by side.
    header.resize(200, 420);
    testsupport::runUntilSettled();
    EXPECT_EQ(edit->y(), community->geometry().bottom() + 1 + 8) << "the edit pill wraps onto a second row";
    // Pill positions are relative to their row, so the left edge is mapped to the header before it
    // is compared with 16 + 80 = 96.
    EXPECT_GE(community->mapTo(&header, QPoint()).x(), 16 + 80) << "the avatar's room stays free";
}

} // namespace

namespace {

// The follow pill is laid out at its minimum width, never wider than its place: it ends at the row's right edge
// with its whole label inside the header, at the default window's width, a wide one and a narrow one.
TEST_F(CreatorProfileHeaderFixture, TheFollowPillShowsItsWholeLabelInsideTheHeader)
{
    struct Case {
        const char *name;
        int width;
        bool following;
        bool community;
    };
    const QList<Case> cases {
        { "default window", 440, false, false },
        { "default window, following", 440, true, false },
        { "default window with the community", 440, false, true },
        { "wide window", 1440, false, true },
        { "wide window, following", 1440, true, false },
        { "narrow window with the community", 200, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CreatorDetailViewState state = creatorHeaderState();
        state.detail.summary.isFollowing = c.following;
        if (c.community)
            state.detail.entryCommunity = EntryCommunity { 3, QStringLiteral("山城"), false };
        header.setContent(CreatorProfileHeaderContent::of(state, false, false, false));
        // Resized after the content is set, so the pills must be placed again both for new texts
        // and for a new width. The same header goes from 440 to 1440 and down to 200.
        header.resize(c.width, 420);
        PostFollowButton *follow = header.followButton();
        QWidget *row = follow->parentWidget();
        // The pills are placed on the row's posted layout request.
        drainEvents();
        ASSERT_TRUE(follow->isVisible());

        // The pill's rectangle in header coordinates. The check on the row uses the pill's own
        // geometry, while the one on the padding needs this mapped one: at width 440 the pill must
        // end at 440 - 1 - 16 = 423.
        const QRect pill(follow->mapTo(&header, QPoint()), follow->size());
        EXPECT_EQ(follow->geometry().right(), row->width() - 1) << "aligned right in its row";
        EXPECT_EQ(pill.right(), header.width() - 1 - 16) << "inside the header's padding";
        EXPECT_GE(follow->width(), follow->minimumWidth());
        // Measured with the button's own font, so the check holds for whichever font the platform
        // supplies. A pill cut down to a narrow row would fail here.
        EXPECT_GE(follow->width(), QFontMetrics(follow->font()).horizontalAdvance(follow->text())) << "the label fits";
        if (c.community) {
            // Both geometries are relative to the parent, so they can be compared directly as long
            // as the two pills share one row.
            const QRect community = header.communityButton()->geometry();
            EXPECT_FALSE(community.intersects(follow->geometry())) << "the pills do not overlap";
            EXPECT_GE(header.communityButton()->mapTo(&header, QPoint()).x(), 16 + 80) << "the avatar's room stays free";
        }
    }
}

} // namespace
