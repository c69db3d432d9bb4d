/*
 * Checks the text of a message from its raw content to what is shown, measured, hit and painted.
 * Setting the content sorts out links and mentions and builds the display text; layout then gives
 * it lines, and only after that do boxes, hit tests and menu anchors have answers. Changing the
 * content drops those answers until the next layout. Offsets are counted in UTF-16 units, as
 * QString does, and the tests that measure use generous bounds because glyph widths depend on the
 * font.
 */
#include "components/messages/conversation_message_text.h"

#include "models/im/im_message.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

ImMentionEntity mentionAt(qint64 offset, qint64 length, qint64 userId = 7, const QString &name = u"张三"_s)
{
    return ImMentionEntity { userId, u"im_"_s + QString::number(userId), name, offset, length };
}

// Takes out U+2060 WORD JOINER, which is invisible and may stand in the display text, so that
// tests can compare the readable characters.
QString withoutJoiners(QString text)
{
    return text.remove(QChar(0x2060));
}

TEST(ConversationMessageTextTest, ValidMentions)
{
    const struct {
        const char *name;
        QList<ImMentionEntity> given;
        QList<qint64> keptOffsets;
    } cases[] = {
        { "inside the text", { mentionAt(0, 3), mentionAt(4, 3) }, { 0, 4 } },
        { "sorted by offset", { mentionAt(4, 3), mentionAt(0, 3) }, { 0, 4 } },
        { "negative offset", { mentionAt(-1, 3) }, {} },
        { "past the end", { mentionAt(8, 3) }, {} },
        { "ending at the end", { mentionAt(7, 3) }, { 7 } },
        { "an @ alone", { mentionAt(0, 1) }, {} },
        { "overlapping a kept one", { mentionAt(0, 4), mentionAt(2, 3), mentionAt(4, 2) }, { 0, 4 } },
        { "huge length", { mentionAt(1, std::numeric_limits<qint64>::max()) }, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint64> offsets;
        for (const ImMentionEntity &m : ConversationMessageText::validMentions(10, c.given))
            offsets.append(m.offset);
        EXPECT_EQ(offsets, c.keptOffsets);
    }
}

TEST(ConversationMessageTextTest, PreparesLinksWithoutMentionsAndTheCollapsedLink)
{
    // "@张三 https://a.com/x www.b.com https://c.com"
    const QString text = u"@张三 https://a.com/x www.b.com https://c.com"_s;
    const QList<ChatMessageLink> all = parseChatMessageLinks(text);
    ASSERT_EQ(all.size(), 3);

    ConversationMessageText view;
    // The collapsed link is taken out of both the links and the display text, but the space before
    // it stays, as the expected string shows.
    EXPECT_TRUE(view.setContent(text, { mentionAt(0, 3) }, true, all[2]));
    ASSERT_EQ(view.links().size(), 2);
    EXPECT_EQ(view.links()[0].text, u"https://a.com/x"_s);
    EXPECT_EQ(view.links()[1].text, u"www.b.com"_s);
    EXPECT_EQ(withoutJoiners(view.displayText()), u"@张三 https://a.com/x www.b.com "_s);

    // The same content keeps what was prepared; a change of anything prepares again.
    EXPECT_FALSE(view.setContent(text, { mentionAt(0, 3) }, true, all[2]));
    EXPECT_TRUE(view.setContent(text, { mentionAt(0, 3) }, true, std::nullopt));
    EXPECT_EQ(view.links().size(), 3);

    // A mention whose range covers a link takes its place; other kinds have no links.
    EXPECT_TRUE(view.setContent(text, { mentionAt(4, 6) }, true));
    EXPECT_EQ(view.links().size(), 2);
    EXPECT_EQ(view.links()[0].text, u"www.b.com"_s);
    EXPECT_TRUE(view.setContent(text, {}, false));
    EXPECT_TRUE(view.links().isEmpty());
}

TEST(ConversationMessageTextTest, MentionsShowTheResolvedName)
{
    ImMessage message;
    message.kind = ImMessageKind::Text;
    message.text = u"你好 @旧名 和 @x"_s;
    message.mentions = { mentionAt(3, 3, 7, u"旧名"_s), mentionAt(9, 1, 8, u"x"_s) }; // the second is too short
    QString remark = u"备注名"_s;
    ConversationMessageText view;
    view.setMessage(message);
    // The resolver holds remark by reference, so the name can change later without any call to the
    // view.
    view.setMentionNameResolver([&](const ImMentionEntity &m) { return m.userId == 7 ? remark : m.displayName; });
    EXPECT_EQ(withoutJoiners(view.displayText()), u"你好 @备注名 和 @x"_s);
    ASSERT_EQ(view.mentions().size(), 1);

    // A name that changes behind the resolver shows at the next layout.
    view.layout(300);
    const qreal before = view.size().width();
    remark = u"一个长得多的新备注名"_s;
    // Same width as before, so a layout that stopped early on an unchanged width would keep
    // showing the old name.
    view.layout(300);
    EXPECT_EQ(withoutJoiners(view.displayText()), u"你好 @一个长得多的新备注名 和 @x"_s);
    EXPECT_GT(view.size().width(), before);
}

// Lays out a text of a link and a mention and answers the view.
struct LaidOutText {
    ConversationMessageText view;
    // Layout comes last because it measures the content with the style set before it.
    LaidOutText(const QString &text, const QList<ImMentionEntity> &mentions, qreal width)
    {
        view.setContent(text, mentions, true);
        view.setStyle(ConversationMessageTextStyle::forBubble(false));
        view.layout(width);
    }
};

TEST(ConversationMessageTextTest, HitTestFindsTheLinkAndTheMentionUnderAPoint)
{
    // Emoji before the link: offsets in UTF-16 units must still land on the right glyphs.
    LaidOutText text(u"😀看 https://example.com/a 和 @张三 好"_s, { mentionAt(28, 3) }, 1000);
    ConversationMessageText &view = text.view;
    ASSERT_TRUE(view.isLaidOut());
    ASSERT_EQ(view.links().size(), 1);
    ASSERT_EQ(view.mentions().size(), 1);

    const QList<QRectF> linkBoxes = view.linkBoxes(0);
    ASSERT_EQ(linkBoxes.size(), 1);
    const QList<QRectF> mentionBoxes = view.mentionBoxes(0);
    ASSERT_EQ(mentionBoxes.size(), 1);
    EXPECT_LT(linkBoxes[0].right(), mentionBoxes[0].left());
    EXPECT_GT(linkBoxes[0].left(), 0);

    using Kind = ConversationMessageTextHit::Kind;
    EXPECT_EQ(view.hitTest(linkBoxes[0].center()), (ConversationMessageTextHit { Kind::Link, 0 }));
    EXPECT_EQ(view.hitTest(linkBoxes[0].topLeft() + QPointF(1, 1)), (ConversationMessageTextHit { Kind::Link, 0 }));
    EXPECT_EQ(view.hitTest(mentionBoxes[0].center()), (ConversationMessageTextHit { Kind::Mention, 0 }));
    EXPECT_EQ(view.linkAt(linkBoxes[0].center()), std::optional(0));
    EXPECT_FALSE(view.linkAt(mentionBoxes[0].center()).has_value());
    // Plain text before the link, between link and mention, and outside the text.
    EXPECT_FALSE(view.hitTest(QPointF(2, linkBoxes[0].center().y())).has_value());
    // Halfway between the two boxes lies the plain text that separates them.
    EXPECT_FALSE(view.hitTest(QPointF((linkBoxes[0].right() + mentionBoxes[0].left()) / 2, linkBoxes[0].center().y())));
    EXPECT_FALSE(view.hitTest(QPointF(linkBoxes[0].center().x(), view.size().height() + 5)).has_value());
    EXPECT_EQ(view.linkMenuAnchor(0), std::optional(linkBoxes[0].center()));

    // The size is that of the text, not of the width offered.
    EXPECT_LT(view.size().width(), 1000);
    // The mention is not the last thing in the text, so its right edge is a lower bound for the
    // width.
    EXPECT_GE(view.size().width(), mentionBoxes[0].right());
}

TEST(ConversationMessageTextTest, AWrappedLinkHasOneBoxPerLine)
{
    LaidOutText text(u"前 https://example.com/a/very/long/path/that/wraps/over/lines 后"_s, {}, 120);
    ConversationMessageText &view = text.view;
    const QList<QRectF> boxes = view.linkBoxes(0);
    ASSERT_GE(boxes.size(), 2);
    for (const QRectF &box : boxes) {
        EXPECT_EQ(view.linkAt(box.center()), std::optional(0));
        // Half a pixel of slack for fractional glyph edges; the reported size itself has to stay
        // within 120.
        EXPECT_LE(box.right(), 120.5);
    }
    EXPECT_LE(view.size().width(), 120);
    const qreal spacing = ConversationMessageTextStyle::forBubble(false).lineSpacing();
    EXPECT_GE(view.size().height(), spacing * boxes.size());
    // Laid out again for another width, the boxes follow.
    view.layout(1000);
    EXPECT_EQ(view.linkBoxes(0).size(), 1);
}

TEST(ConversationMessageTextTest, NothingAnswersBeforeLayoutOrAfterAChange)
{
    ConversationMessageText view;
    // Content alone is not enough: without a layout there are no lines, so hits, boxes and anchors
    // come back empty.
    view.setContent(u"https://example.com"_s, {}, true);
    EXPECT_FALSE(view.hitTest(QPointF(5, 5)).has_value());
    EXPECT_TRUE(view.linkBoxes(0).isEmpty());
    EXPECT_FALSE(view.linkMenuAnchor(0).has_value());
    view.layout(300);
    EXPECT_TRUE(view.linkAt(QPointF(5, 8)).has_value());
    // An index outside the links, above or below, gives an empty list.
    EXPECT_TRUE(view.linkBoxes(1).isEmpty());
    EXPECT_TRUE(view.linkBoxes(-1).isEmpty());
    view.setContent(u"plain text only"_s, {}, true);
    // The old link was under this very point, so an answer here would come from the layout of the
    // previous text.
    EXPECT_FALSE(view.linkAt(QPointF(5, 8)).has_value());
    view.layout(300);
    EXPECT_FALSE(view.linkAt(QPointF(5, 8)).has_value());
}

TEST(ConversationMessageTextTest, LineBreaksOfTheTextAreKept)
{
    LaidOutText text(u"第一行\r\nhttps://a.com\n第三行"_s, {}, 1000);
    const qreal spacing = ConversationMessageTextStyle::forBubble(false).lineSpacing();
    // Rounded down so that a fraction of a pixel in the height does not fail the check for three
    // lines.
    EXPECT_GE(text.view.size().height(), std::floor(spacing * 3));
    const QList<QRectF> boxes = text.view.linkBoxes(0);
    ASSERT_EQ(boxes.size(), 1);
    // The link must be below the first line and, by the next check, start at the left edge, which
    // shows that the break before it was kept.
    EXPECT_GT(boxes[0].top(), spacing / 2);
    EXPECT_LT(boxes[0].left(), 1);
}

TEST(ConversationMessageTextTest, SelfMentionIsHighlighted)
{
    LaidOutText text(u"@张三 你好"_s, { mentionAt(0, 3, 42) }, 300);
    const QSize size = text.view.size().toSize() + QSize(2, 2);
    // value(0) gives an empty rectangle if there is no box, which the assert then catches.
    const QRectF box = text.view.mentionBoxes(0).value(0);
    ASSERT_FALSE(box.isEmpty());
    // Paints the text for the given user and counts the pixels inside the mention's box that are
    // not fully transparent. The inset of 3 px at the sides and 1 px above and below leaves out
    // the edges of the box.
    const auto coveredPixels = [&](std::optional<qint64> currentUser) {
        text.view.setCurrentUserId(currentUser);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            text.view.paint(&painter, QPointF(0, 0));
        }
        int covered = 0;
        for (int y = int(box.top()) + 1; y < int(box.bottom()) - 1; ++y) {
            for (int x = int(box.left()) + 3; x < int(box.right()) - 3; ++x)
                covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        return covered;
    };
    // Matches the loops above: a box of 40 by 20 at the origin gives x from 3 to 36 and y from 1
    // to 18, so 34 * 18 = 612 pixels. For another user only the glyphs cover some of them; for
    // user 42, the one mentioned, the background fills them all.
    const int area = int(box.width() - 6) * int(box.height() - 2);
    EXPECT_LT(coveredPixels(7), area);
    EXPECT_EQ(coveredPixels(42), area);
}

TEST(ConversationMessageTextTest, KeyActions)
{
    const struct {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        ConversationMessageTextKeyAction action;
    } cases[] = {
        { QEvent::KeyPress, Qt::Key_Return, {}, false, ConversationMessageTextKeyAction::OpenLink },
        { QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, false, ConversationMessageTextKeyAction::OpenLink },
        { QEvent::KeyPress, Qt::Key_Space, {}, false, ConversationMessageTextKeyAction::OpenLink },
        { QEvent::KeyPress, Qt::Key_Menu, {}, false, ConversationMessageTextKeyAction::LinkMenu },
        { QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier, false, ConversationMessageTextKeyAction::LinkMenu },
        { QEvent::KeyPress, Qt::Key_F10, {}, false, ConversationMessageTextKeyAction::None },
        { QEvent::KeyPress, Qt::Key_Tab, {}, false, ConversationMessageTextKeyAction::None },
        { QEvent::KeyPress, Qt::Key_Return, {}, true, ConversationMessageTextKeyAction::None },
        { QEvent::KeyRelease, Qt::Key_Return, {}, false, ConversationMessageTextKeyAction::None },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const QKeyEvent event(c.type, c.key, c.modifiers, QString(), c.autoRepeat);
        EXPECT_EQ(ConversationMessageText::keyAction(event), c.action);
    }
    EXPECT_EQ(ConversationMessageText::linkAccessibleName(parseChatMessageLinks(u"www.a.com"_s).value(0)),
        u"网页链接 www.a.com"_s);
}

} // namespace
