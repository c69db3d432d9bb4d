/*
 * Checks how pointer and key input on a message's text turns into calls to the owner's actions.
 * The fixture lays out one text with a link and a mention, takes its test points from the boxes of
 * that layout, and writes down each action called as a string. The interaction object keeps the
 * hovered, pressed and focused link between calls, so a release depends on the press before it and
 * a key on the focus set earlier. The returned flags matter as much as the calls: they say whether
 * to repaint or whether the input was used.
 */
#include "components/messages/conversation_message_text_interaction.h"

#include "components/messages/conversation_message_text.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// A laid-out text of one link and one mention, and a record of every action called.
class MessageTextInteractionTest : public ::testing::Test {
protected:
    // The link takes UTF-16 units 2 to 22, so the mention's @ stands at 26 and its range of 3 ends
    // the text. A width of 1000 keeps it on one line, with one box for each. The asserts guard the
    // helpers below, which call first() on those lists; a fatal failure here keeps the test body
    // from running.
    void SetUp() override
    {
        m_text.setContent(u"看 https://example.com/a 和 @张三"_s, { ImMentionEntity { 7, u"u7"_s, u"张三"_s, 26, 3 } }, true);
        m_text.layout(1000);
        ASSERT_EQ(m_text.linkBoxes(0).size(), 1);
        ASSERT_EQ(m_text.mentionBoxes(0).size(), 1);
        m_actions.openUser = [this](qint64 id) { m_calls.append(u"user %1"_s.arg(id)); };
        m_actions.openLink = [this](const ChatMessageLink &link) { m_calls.append(u"open "_s + link.text); };
        m_actions.linkContextMenu = [this](const ChatMessageLink &link, QPoint at) {
            m_calls.append(u"link menu %1 %2,%3"_s.arg(link.text).arg(at.x()).arg(at.y()));
        };
        m_actions.contextMenu = [this](QPoint at) { m_calls.append(u"menu %1,%2"_s.arg(at.x()).arg(at.y())); };
    }

    [[nodiscard]] QPointF onLink() const { return m_text.linkBoxes(0).first().center(); }
    [[nodiscard]] QPointF onMention() const { return m_text.mentionBoxes(0).first().center(); }
    // x = 2 falls in the first character, before the link but on the same line.
    [[nodiscard]] QPointF onPlainText() const { return QPointF(2, onLink().y()); }

    ConversationMessageText m_text;
    ConversationMessageTextActions m_actions;
    ConversationMessageTextInteraction m_interaction;
    QStringList m_calls;
    // The text sits at (100, 200) on the screen.
    const ConversationMessageTextInteraction::ToScreen m_toScreen = [](const QPointF &p) {
        return (p + QPointF(100, 200)).toPoint();
    };
};

TEST_F(MessageTextInteractionTest, HoverRepaintsOnlyWhenItChanges)
{
    EXPECT_TRUE(m_interaction.hover(m_text, onLink()));
    EXPECT_TRUE(m_interaction.hovering());
    EXPECT_EQ(m_interaction.paintState().hoveredLink, 0);
    // One pixel further is still the same link, so nothing needs painting again.
    EXPECT_FALSE(m_interaction.hover(m_text, onLink() + QPointF(1, 0)));
    EXPECT_TRUE(m_interaction.hover(m_text, onMention()));
    EXPECT_TRUE(m_interaction.hovering());
    // A mention counts as hovered but is not a link, so the link index goes back to -1.
    EXPECT_EQ(m_interaction.paintState().hoveredLink, -1);
    EXPECT_TRUE(m_interaction.hover(m_text, onPlainText()));
    EXPECT_FALSE(m_interaction.hovering());
    EXPECT_FALSE(m_interaction.hover(m_text, std::nullopt));
    // Sets a hover again, so that leaving the text has something to clear; the leave just before
    // had nothing and returned false.
    m_interaction.hover(m_text, onLink());
    EXPECT_TRUE(m_interaction.hover(m_text, std::nullopt));
    EXPECT_FALSE(m_interaction.hovering());
}

TEST_F(MessageTextInteractionTest, ClicksOpenTheLinkOrTheMentionedUser)
{
    EXPECT_TRUE(m_interaction.press(m_text, onLink()));
    EXPECT_EQ(m_interaction.paintState().pressedLink, 0);
    EXPECT_TRUE(m_interaction.release(m_text, onLink(), m_actions));
    EXPECT_EQ(m_interaction.paintState().pressedLink, -1);

    // Dragged off the link before the release: nothing opens, but the click was the link's.
    EXPECT_TRUE(m_interaction.press(m_text, onLink()));
    EXPECT_TRUE(m_interaction.release(m_text, onPlainText(), m_actions));

    EXPECT_TRUE(m_interaction.press(m_text, onMention()));
    EXPECT_TRUE(m_interaction.release(m_text, onMention(), m_actions));

    // Both answers are false over plain text, which leaves the click free for other use.
    EXPECT_FALSE(m_interaction.press(m_text, onPlainText()));
    EXPECT_FALSE(m_interaction.release(m_text, onPlainText(), m_actions));
    // Two entries after three handled clicks show that the one dragged off the link opened
    // nothing.
    EXPECT_EQ(m_calls, (QStringList { u"open https://example.com/a"_s, u"user 7"_s }));
}

TEST_F(MessageTextInteractionTest, RightClickOpensTheLinkMenuOverALinkElseTheMessageMenu)
{
    const QPoint linkScreen = m_toScreen(onLink());
    const QPoint plainScreen = m_toScreen(onPlainText());
    EXPECT_TRUE(m_interaction.showMenu(m_text, onLink(), m_toScreen, m_actions));
    EXPECT_TRUE(m_interaction.showMenu(m_text, onPlainText(), m_toScreen, m_actions));
    // A mention has no menu of its own and gets the message menu at the pointer.
    EXPECT_TRUE(m_interaction.showMenu(m_text, onMention(), m_toScreen, m_actions));
    EXPECT_EQ(m_calls,
        (QStringList { u"link menu https://example.com/a %1,%2"_s.arg(linkScreen.x()).arg(linkScreen.y()),
            u"menu %1,%2"_s.arg(plainScreen.x()).arg(plainScreen.y()),
            u"menu %1,%2"_s.arg(m_toScreen(onMention()).x()).arg(m_toScreen(onMention()).y()) }));

    m_calls.clear();
    ConversationMessageTextActions messageMenuOnly = m_actions;
    // Without a link menu the link falls back to the message menu, at the same point. With no menu
    // action at all, showMenu returns false.
    messageMenuOnly.linkContextMenu = nullptr;
    EXPECT_TRUE(m_interaction.showMenu(m_text, onLink(), m_toScreen, messageMenuOnly));
    EXPECT_EQ(m_calls, (QStringList { u"menu %1,%2"_s.arg(linkScreen.x()).arg(linkScreen.y()) }));
    EXPECT_FALSE(m_interaction.showMenu(m_text, onLink(), m_toScreen, ConversationMessageTextActions {}));
}

TEST_F(MessageTextInteractionTest, KeysOnTheFocusedLink)
{
    EXPECT_EQ(ConversationMessageTextInteraction::focusableLinkCount(m_text, m_actions), 1);
    const QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    const QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    const QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);

    EXPECT_FALSE(m_interaction.key(m_text, enter, m_toScreen, m_actions)); // nothing focused yet
    m_interaction.setFocusedLink(0);
    EXPECT_EQ(m_interaction.paintState().focusedLink, 0);
    EXPECT_TRUE(m_interaction.key(m_text, enter, m_toScreen, m_actions));
    EXPECT_TRUE(m_interaction.key(m_text, shiftF10, m_toScreen, m_actions));
    // Tab stays unused even with a link focused, so it can still move the focus on.
    EXPECT_FALSE(m_interaction.key(m_text, tab, m_toScreen, m_actions));
    // A key has no pointer position, so the menu opens at the centre of the link's first box.
    const QPoint anchor = m_toScreen(m_text.linkBoxes(0).first().center());
    EXPECT_EQ(m_calls, (QStringList { u"open https://example.com/a"_s,
                           u"link menu https://example.com/a %1,%2"_s.arg(anchor.x()).arg(anchor.y()) }));

    // Links that do not open take no focus.
    ConversationMessageTextActions noOpening = m_actions;
    noOpening.openLink = nullptr;
    EXPECT_EQ(ConversationMessageTextInteraction::focusableLinkCount(m_text, noOpening), 0);
    // Link 0 is still focused here; the key is refused because there is no action to open it.
    EXPECT_FALSE(m_interaction.key(m_text, enter, m_toScreen, noOpening));
}

} // namespace
