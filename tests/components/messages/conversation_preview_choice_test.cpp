/*
 * Checks which link of a chat message gets a preview: a share link on the given origin, some other
 * web link, or none. The tests build text messages with one helper, pass them to the choice
 * together with the origin, and compare its share and web sides with two free functions that have
 * to agree with it. They also show that links inside a valid mention are left out of the search
 * and that recalled or image messages give an empty choice.
 */
#include "components/messages/conversation_preview_choice.h"

#include "models/im/im_message.h"

#include <gtest/gtest.h>

namespace {

const QString kPreviewOrigin = QStringLiteral("https://marovane.example.com");
// Length decides here: these 43 characters are accepted, while the same token cut to 42 or
// extended to 44 is no share link. Underscore and hyphen are included, so both must count as token
// characters.
const QString kPreviewToken = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123_-9"); // 43

QString shareLinkText(const QString &token = kPreviewToken)
{
    return kPreviewOrigin + QStringLiteral("/s/") + token;
}

ImMessage previewTextMessage(const QString &text)
{
    ImMessage message;
    message.id = QStringLiteral("m1");
    message.kind = ImMessageKind::Text;
    message.text = text;
    return message;
}

TEST(ConversationPreviewChoiceTest, TheFirstQualifyingLinkWins)
{
    struct Row {
        const char *name;
        QString text;
        bool share;
        bool web;
        // True when the share link is the whole text apart from blanks; a word or another link
        // beside it makes this false.
        bool standsAlone;
    };
    // The first link that can be previewed decides, so no row expects both share and web. The
    // /login address is passed over and the share link after it wins, while /today is taken and
    // hides the later share link. A share link spoiled by a query, a fragment or a wrong length
    // does not fall back to a web preview.
    const Row rows[] = {
        { "share link alone", shareLinkText(), true, false, true },
        { "share link with blanks around", QStringLiteral("  ") + shareLinkText() + QStringLiteral("\n"), true, false,
            true },
        { "share link with text", QStringLiteral("看看 ") + shareLinkText(), true, false, false },
        { "web link first", QStringLiteral("https://news.example.org/today ") + shareLinkText(), false, true, false },
        { "unpreviewable web link, then share", QStringLiteral("https://a.example.org/login ") + shareLinkText(),
            true, false, false },
        { "42-character token", shareLinkText(kPreviewToken.left(42)), false, false, false },
        { "44-character token", shareLinkText(kPreviewToken + QLatin1Char('x')), false, false, false },
        { "share link with a query", shareLinkText() + QStringLiteral("?a=1"), false, false, false },
        { "share link with a fragment", shareLinkText() + QStringLiteral("#x"), false, false, false },
        { "no links", QStringLiteral("你好"), false, false, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ImMessage message = previewTextMessage(row.text);
        const ConversationPreviewChoice choice = ConversationPreviewChoice::of(message, kPreviewOrigin);
        EXPECT_EQ(choice.share.has_value(), row.share);
        EXPECT_EQ(choice.web.has_value(), row.web);
        // This function has to give the same answer as the share side of the choice for each row.
        EXPECT_EQ(collapsedShareReference(message, kPreviewOrigin).has_value(), row.share);
        EXPECT_EQ(conversationShareCardStandsAlone(message, kPreviewOrigin), row.standsAlone);
        if (row.share)
            EXPECT_EQ(choice.share->token, row.text.contains(kPreviewToken) ? kPreviewToken : QString());
    }
}

TEST(ConversationPreviewChoiceTest, LinksInsideAMentionAreSkipped)
{
    // Also 43 characters long, so it is a valid token, and it differs from kPreviewToken so that
    // the result tells which link was taken.
    const QString second = QStringLiteral("0123456789012345678901234567890123456789012");
    // A mention whose name holds a share link ("@张 https://..."), then a second share link.
    const QString text = QStringLiteral("@张 ") + shareLinkText() + QStringLiteral(" and ") + shareLinkText(second);
    ImMessage message = previewTextMessage(text);
    ImMentionEntity mention;
    mention.offset = 0;
    // Lengths count UTF-16 units, as QString does: the "@张 " prefix is 3 and the link 74, so the
    // mention covers units 0 to 76. The second link starts at 82, outside it.
    mention.length = 3 + shareLinkText().size();
    message.mentions = { mention };
    const ConversationPreviewChoice choice = ConversationPreviewChoice::of(message, kPreviewOrigin);
    ASSERT_TRUE(choice.share);
    EXPECT_EQ(choice.share->token, second);

    // A mention that is not valid (too short, or past the text) does not hide a link.
    message.mentions[0].length = 1;
    EXPECT_EQ(ConversationPreviewChoice::of(message, kPreviewOrigin).share->token, kPreviewToken);
    // The text is 156 units long, so a length of 157 runs one unit past its end.
    message.mentions[0].length = text.size() + 1;
    EXPECT_EQ(ConversationPreviewChoice::of(message, kPreviewOrigin).share->token, kPreviewToken);
}

TEST(ConversationPreviewChoiceTest, OnlyNormalTextMessages)
{
    ImMessage recalled = previewTextMessage(shareLinkText());
    // The text still holds a good share link, so the empty result is due to the visibility alone.
    recalled.visibility = ImMessageVisibility::Recalled;
    EXPECT_TRUE(ConversationPreviewChoice::of(recalled, kPreviewOrigin).isEmpty());
    EXPECT_FALSE(conversationShareCardStandsAlone(recalled, kPreviewOrigin));
    ImMessage image = previewTextMessage(shareLinkText());
    image.kind = ImMessageKind::Image;
    EXPECT_TRUE(ConversationPreviewChoice::of(image, kPreviewOrigin).isEmpty());
}

} // namespace
