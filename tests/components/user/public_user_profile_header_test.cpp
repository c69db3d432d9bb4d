/*
 * Checks how a PublicUserProfile turns into a header with buttons, mark, tags and bio, and into
 * fact labels and an avatar glyph. The tests start from headerProfile, change the fields they are
 * about and build a shown header through the fixture, whose container hands the fixture's network
 * client to the decoration source. One real click confirms what messageRequested carries.
 */
#include "components/user/public_user_profile_header.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/user/public_user_profile_avatar.h"
#include "components/user/public_user_profile_facts.h"
#include "providers/provider_container.h"
#include "viewmodels/membership/membership_decoration_source.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Both conditions for starting a chat are met here, so a test that expects a disabled button
// clears exactly one of them.
PublicUserProfile headerProfile(const QString &state)
{
    PublicUserProfile profile;
    profile.id = 7;
    profile.nickname = QStringLiteral("小林");
    profile.relationship.state = state;
    profile.directChat.canStart = true;
    profile.directChat.imUserId = QStringLiteral("u7");
    return profile;
}

class PublicUserProfileHeaderTest : public ::testing::Test {
protected:
    NetworkClientFixture net;
    // Has to stay declared after net: members are constructed in declaration order and this one
    // calls net.client(). Destruction runs in reverse, so the container goes before the client's
    // fixture.
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()) } };

    std::unique_ptr<PublicUserProfileHeader> headerFor(const PublicUserProfile &profile)
    {
        auto header = std::make_unique<PublicUserProfileHeader>(MembershipDecorationSource(container).forUser(profile.id),
            PublicUserProfileHeaderContent { profile, profile.nickname });
        header->resize(390, 300);
        header->show();
        return header;
    }
};

// The buttons under the head follow the relationship: none for oneself, the disabled mark for a friend or a
// group mate, and "发消息" only with a chat that may start with a known chat user.
TEST_F(PublicUserProfileHeaderTest, TheButtonsFollowTheRelationship)
{
    const struct {
        const char *state;
        bool message;
        const char *mark;
    } rows[] = { { "self", false, nullptr }, { "friend", true, "已是好友" }, { "shared_group", true, "共同群聊" },
        { "none", true, nullptr }, { "blocked", true, nullptr } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.state);
        // The profile allows a chat in each row, so the missing button for "self" comes from the
        // state alone.
        const auto header = headerFor(headerProfile(QString::fromUtf8(row.state)));
        EXPECT_EQ(header->messageButton() != nullptr, row.message);
        if (row.mark) {
            // ASSERT ends the test when the mark is missing, before the next lines would follow a
            // null pointer.
            ASSERT_TRUE(header->relationshipMark());
            EXPECT_EQ(header->relationshipMark()->text(), QString::fromUtf8(row.mark));
            EXPECT_FALSE(header->relationshipMark()->isEnabled());
        } else {
            EXPECT_FALSE(header->relationshipMark());
        }
    }

    PublicUserProfile noTarget = headerProfile(QStringLiteral("friend"));
    // Without a chat user the button still exists for a friend, but is disabled.
    noTarget.directChat.imUserId.reset();
    EXPECT_FALSE(headerFor(noTarget)->messageButton()->isEnabled());
    PublicUserProfile closed = headerProfile(QStringLiteral("friend"));
    closed.directChat.canStart = false;
    EXPECT_FALSE(headerFor(closed)->messageButton()->isEnabled());

    const auto header = headerFor(headerProfile(QStringLiteral("friend")));
    QSignalSpy asked(header.get(), &PublicUserProfileHeader::messageRequested);
    QTest::mouseClick(header->messageButton(), Qt::LeftButton);
    // Checked with ASSERT because first() below needs a non-empty list.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().toString(), QStringLiteral("u7"));
}

TEST_F(PublicUserProfileHeaderTest, ShowsFourTagsTheBioOrItsPlaceholderAndTheSourceOnlyWhenKnown)
{
    PublicUserProfile profile = headerProfile(QStringLiteral("none"));
    // Six tags go in and the first four come out in the same order.
    profile.tags = { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六") };
    auto header = headerFor(profile);
    EXPECT_EQ(header->shownTags(), (QStringList { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四") }));
    EXPECT_EQ(header->shownBio(), QStringLiteral("这个人还没有填写个人简介"));
    profile.bio = QStringLiteral("你好");
    EXPECT_EQ(headerFor(profile)->shownBio(), QStringLiteral("你好"));

    // Without a sourceLabel the facts stop at two labels; once it is set, the source label comes
    // last.
    EXPECT_EQ(PublicUserProfileFacts(profile).labels(), (QStringList { QStringLiteral("发布的帖子"), QStringLiteral("公共群") }));
    profile.relationship.sourceLabel = QStringLiteral("好友");
    EXPECT_EQ(PublicUserProfileFacts(profile).labels().last(), QStringLiteral("来源"));

    // Leading spaces are skipped, and the family emoji, several code points joined into one
    // visible character, is kept whole.
    EXPECT_EQ(PublicUserProfileAvatar::fallbackGlyph(QStringLiteral("  👨‍👩‍👧林")), QStringLiteral("👨‍👩‍👧"));
    EXPECT_EQ(PublicUserProfileAvatar::fallbackGlyph(QStringLiteral(" ")), QStringLiteral("?"));
    // Markup counts as plain text: the angle bracket is passed over and the b after it is the
    // glyph, not the 粗 inside the tag.
    EXPECT_EQ(PublicUserProfileAvatar::fallbackGlyph(QStringLiteral("<b>粗体</b>阿木")), QStringLiteral("b"));
}

} // namespace
