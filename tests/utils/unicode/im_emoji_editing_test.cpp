/*
 * Pins down how the composer edits text around emoji: a cluster of several code points is inserted
 * after, deleted and selected as one unit. The tests build short texts from code points, wrap them
 * with a selection in an ImTextEditingValue, and check the value that replaceImEmojiSelection or
 * deleteImEmojiSelection returns. The selection bounds and emoji ranges are checked on the same
 * kind of text. Offsets count UTF-16 units, so the five named emoji below span two to eight
 * positions each.
 */
#include "utils/unicode/im_emoji_editing.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The length 1 is passed because a single code point has no terminator. One above 0xFFFF becomes a
// surrogate pair: 0x1F60A adds 2 to size(), 0xFE0F adds 1.
QString editingTextOf(std::initializer_list<char32_t> codePoints)
{
    QString text;
    for (const char32_t codePoint : codePoints)
        text += QString::fromUcs4(&codePoint, 1);
    return text;
}

// Lengths in UTF-16 units, which the offsets in the tests build on: heart 2, family 8 (2+1+2+1+2),
// flag 4, thumbs up 4, smile 2.
const QString kEditHeart = editingTextOf({ 0x2764, 0xFE0F });
const QString kEditFamily = editingTextOf({ 0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467 });
const QString kEditFlagChina = editingTextOf({ 0x1F1E8, 0x1F1F3 });
const QString kEditThumbsUpDark = editingTextOf({ 0x1F44D, 0x1F3FF });
const QString kEditSmile = editingTextOf({ 0x1F60A });

// Leaves the composing range unset; a test that needs one sets it afterwards. Equal base and
// extent make a caret, and -1 for both means there is none.
ImTextEditingValue editingValueOf(const QString &text, int base, int extent)
{
    return ImTextEditingValue { text, base, extent, std::nullopt };
}

} // namespace

TEST(ImEmojiEditingTest, PanelHoldsTheFortyEightDistinctEmojiInOrder)
{
    const QList<ImEmoji> &emojis = imComposerEmojis();
    ASSERT_EQ(emojis.size(), 48);
    EXPECT_EQ(emojis.first().text, kEditSmile);
    EXPECT_EQ(emojis.first().label, QStringLiteral("微笑"));
    EXPECT_EQ(emojis.at(32).text, kEditHeart);
    EXPECT_EQ(emojis.at(32).label, QStringLiteral("爱心"));
    // The sun is stored with the variation selector, the cup at the end without it, so the texts
    // must match code point for code point.
    EXPECT_EQ(emojis.at(40).text, editingTextOf({ 0x2600, 0xFE0F }));
    EXPECT_EQ(emojis.last().text, editingTextOf({ 0x2615 }));
    EXPECT_EQ(emojis.last().label, QStringLiteral("咖啡"));
    // A set drops repeats, so a size equal to the list's proves that no emoji occurs twice.
    QSet<QString> distinct;
    for (const ImEmoji &emoji : emojis)
        distinct.insert(emoji.text);
    EXPECT_EQ(distinct.size(), 48);
}

TEST(ImEmojiEditingTest, InsertWithoutCaretAppendsAndClearsComposing)
{
    // With no caret the emoji goes to the end: 2 characters plus the heart's 2 units put the caret
    // at 4. The composing range 0 to 2 covers the old text and must not survive the edit.
    ImTextEditingValue value = editingValueOf(QStringLiteral("你好"), -1, -1);
    value.composing = std::make_pair(0, 2);
    const ImTextEditingValue result = replaceImEmojiSelection(value, kEditHeart);
    EXPECT_EQ(result.text, QStringLiteral("你好") + kEditHeart);
    EXPECT_EQ(result.selectionBase, 4);
    EXPECT_EQ(result.selectionExtent, 4);
    EXPECT_FALSE(result.composing.has_value());
}

TEST(ImEmojiEditingTest, CaretInsideAClusterMovesPastIt)
{
    struct Case {
        const char *name;
        QString cluster;
    };
    const QList<Case> cases { { "heart with variation selector", kEditHeart }, { "zwj family", kEditFamily },
        { "flag", kEditFlagChina }, { "skin tone", kEditThumbsUpDark } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("a") + c.cluster + QStringLiteral("b");
        // The cluster starts at offset 1, so 2 up to its size are the offsets strictly inside it.
        // The heart has just one (2), the family seven (2 to 8), some of them between the halves
        // of a surrogate pair.
        for (int inside = 2; inside < 1 + c.cluster.size(); ++inside) {
            SCOPED_TRACE(inside);
            const ImTextEditingValue inserted = replaceImEmojiSelection(editingValueOf(text, inside, inside), kEditSmile);
            EXPECT_EQ(inserted.text, QStringLiteral("a") + c.cluster + kEditSmile + QStringLiteral("b"));
            EXPECT_EQ(inserted.selectionExtent, 1 + c.cluster.size() + kEditSmile.size());
            // The caret first moves past the cluster, so the deletion takes the whole cluster in
            // front of it rather than the part left of the offset.
            const ImTextEditingValue deleted = deleteImEmojiSelection(editingValueOf(text, inside, inside));
            EXPECT_EQ(deleted.text, QStringLiteral("ab"));
            EXPECT_EQ(deleted.selectionBase, 1);
        }
    }
}

TEST(ImEmojiEditingTest, BackspaceRemovesWholeClusters)
{
    // The text is 19 units long. The five deletions leave 17, 13, 9, 1 and 0, which is where the
    // caret must stand each time.
    const QString text = QStringLiteral("x") + kEditFamily + kEditFlagChina + kEditThumbsUpDark + kEditHeart;
    ImTextEditingValue value = editingValueOf(text, int(text.size()), int(text.size()));
    const QStringList expectations { QStringLiteral("x") + kEditFamily + kEditFlagChina + kEditThumbsUpDark,
        QStringLiteral("x") + kEditFamily + kEditFlagChina, QStringLiteral("x") + kEditFamily, QStringLiteral("x"), QString() };
    for (const QString &expected : expectations) {
        // Each result is the next input, so a wrong caret in one step would spoil the following
        // ones.
        value = deleteImEmojiSelection(value);
        EXPECT_EQ(value.text, expected);
        EXPECT_EQ(value.selectionBase, expected.size());
        EXPECT_TRUE(value.isCollapsed());
    }
    // At offset 0 with nothing selected the value comes back unchanged.
    const ImTextEditingValue atStart = editingValueOf(QStringLiteral("ab"), 0, 0);
    EXPECT_EQ(deleteImEmojiSelection(atStart), atStart);
}

TEST(ImEmojiEditingTest, SelectionExpandsToClusterEdgesAndDeleteRemovesOnlyIt)
{
    // "a" family "b" heart "c": the start inside the family widens to its start, the end inside the heart to
    // its end.
    const QString text = QStringLiteral("a") + kEditFamily + QStringLiteral("b") + kEditHeart + QStringLiteral("c");
    // With the family's 8 units familyEnd is 9 and heartStart 10. The selection 3 to 11 therefore
    // widens to 1 to 12, leaving just the "a" and the "c".
    const int familyEnd = 1 + int(kEditFamily.size());
    const int heartStart = familyEnd + 1;
    const ImTextEditingValue value = editingValueOf(text, 3, heartStart + 1);
    EXPECT_EQ(imEmojiSelectionBounds(value), std::make_pair(1, heartStart + int(kEditHeart.size())));
    const ImTextEditingValue deleted = deleteImEmojiSelection(value);
    EXPECT_EQ(deleted.text, QStringLiteral("ac"));
    EXPECT_EQ(deleted.selectionBase, 1);
    // A reversed selection (extent before base) is the same range.
    EXPECT_EQ(deleteImEmojiSelection(editingValueOf(text, heartStart + 1, 3)).text, QStringLiteral("ac"));
    // A plain selection deletes exactly itself, not one more character.
    EXPECT_EQ(deleteImEmojiSelection(editingValueOf(QStringLiteral("abcd"), 1, 3)).text, QStringLiteral("ad"));
    // A selection past the text edits at the end.
    EXPECT_EQ(replaceImEmojiSelection(editingValueOf(QStringLiteral("ab"), 1, 9), kEditSmile).text, QStringLiteral("ab") + kEditSmile);
}

TEST(ImEmojiEditingTest, ReplacingASelectionPutsTheCaretAfterTheEmoji)
{
    // The range 1 to 4 covers "ell". The heart takes its place and the caret lands at 1 + 2 = 3,
    // with nothing left selected.
    const ImTextEditingValue result = replaceImEmojiSelection(editingValueOf(QStringLiteral("hello"), 1, 4), kEditHeart);
    EXPECT_EQ(result.text, QStringLiteral("h") + kEditHeart + QStringLiteral("o"));
    EXPECT_EQ(result.selectionBase, 1 + kEditHeart.size());
    EXPECT_EQ(result.selectionExtent, 1 + kEditHeart.size());
}

TEST(ImEmojiEditingTest, EmojiRangesCoverWholeEmojiClustersOnly)
{
    const QString text = QStringLiteral("a") + kEditSmile + kEditHeart + QStringLiteral("b1") + kEditFlagChina
        + QStringLiteral("\u2615") + QStringLiteral("\u2764c");
    const int flagStart = 1 + int(kEditSmile.size() + kEditHeart.size()) + 2;
    const QList<std::pair<int, int>> expected { { 1, 1 + int(kEditSmile.size() + kEditHeart.size()) },
        { flagStart, flagStart + int(kEditFlagChina.size()) + 1 } };
    // A plain heart without the variation selector stays text, like letters and digits.
    EXPECT_EQ(imEmojiRanges(text), expected);
    EXPECT_TRUE(imEmojiRanges(QStringLiteral("中文 abc 123")).isEmpty());
}
