/*
 * Finds emoji in message text, supplies the composer's emoji table and edits a text value without
 * cutting an emoji in half. Each edit first passes the selection through imEmojiSelectionBounds,
 * which moves offsets off the inside of a grapheme cluster, and then replaces the resulting range
 * through replaceImEmojiRange. Offsets are UTF-16 code units, with the end exclusive. The
 * functions return new values and leave the one passed in unchanged.
 */
#include "utils/unicode/im_emoji_editing.h"

#include "utils/text.h"

#include <QSet>

namespace {

// Expects offsets inside the text with start not after end. The caret lands right behind the
// inserted text, or at start when the text is empty and the call is a deletion.
ImTextEditingValue replaceImEmojiRange(const ImTextEditingValue &value, int start, int end, const QString &text)
{
    QString replaced = value.text;
    replaced.replace(start, end - start, text);
    return ImTextEditingValue::collapsed(std::move(replaced), start + int(text.size()));
}

// Start offsets of every grapheme cluster of the text, followed by the text's length.
QList<int> imEmojiGraphemeBoundaries(const QString &text)
{
    return Text::graphemeBoundaries(text);
}

// Symbols below U+1F000 that are drawn as emoji even without a variation selector (Emoji_Presentation).
bool hasImEmojiPresentation(char32_t c)
{
    static const QSet<char32_t> singles { 0x231A, 0x231B, 0x23F0, 0x23F3, 0x25FD, 0x25FE, 0x2614, 0x2615, 0x267F,
        0x2693, 0x26A1, 0x26AA, 0x26AB, 0x26BD, 0x26BE, 0x26C4, 0x26C5, 0x26CE, 0x26D4, 0x26EA, 0x26F2, 0x26F3, 0x26F5,
        0x26FA, 0x26FD, 0x2705, 0x270A, 0x270B, 0x2728, 0x274C, 0x274E, 0x2757, 0x27B0, 0x27BF, 0x2B1B, 0x2B1C, 0x2B50,
        0x2B55 };
    return singles.contains(c) || (c >= 0x23E9 && c <= 0x23EC) || (c >= 0x2648 && c <= 0x2653)
        || (c >= 0x2753 && c <= 0x2755) || (c >= 0x2795 && c <= 0x2797);
}

bool isImEmojiCluster(QStringView cluster)
{
    const QList<uint> codePoints = cluster.toUcs4();
    if (codePoints.isEmpty())
        return false;
    // One such code point anywhere marks the whole cluster. A keycap shows why the first is not
    // enough: it starts with a plain digit and becomes an emoji through U+FE0F and U+20E3 behind
    // it.
    for (const uint c : codePoints) {
        if (c >= 0x1F000 || c == 0xFE0F || c == 0x20E3 || c == 0x200D)
            return true;
    }
    // With no marker in the cluster, only a symbol drawn as emoji by default still counts, so an
    // ordinary digit or letter does not.
    return hasImEmojiPresentation(codePoints.first());
}

} // namespace

QList<std::pair<int, int>> imEmojiRanges(const QString &text)
{
    QList<std::pair<int, int>> ranges;
    const QList<int> boundaries = imEmojiGraphemeBoundaries(text);
    for (qsizetype i = 0; i + 1 < boundaries.size(); ++i) {
        const int start = boundaries[i];
        const int end = boundaries[i + 1];
        if (!isImEmojiCluster(QStringView(text).mid(start, end - start)))
            continue;
        // Emoji that touch are merged into one range. In "a😀😂b" the clusters 1-3 and 3-5 come out
        // as the single range 1-5.
        if (!ranges.isEmpty() && ranges.last().second == start)
            ranges.last().second = end;
        else
            ranges.append({ start, end });
    }
    return ranges;
}

const QList<ImEmoji> &imComposerEmojis()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid while
    // the program runs. The list keeps the table's order.
    static const QList<ImEmoji> emojis = [] {
        // At most two code points each; a zero ends the sequence early. A plain array keeps every entry
        // alive (nested initializer lists would dangle once the table is built).
        struct EmojiTableEntry {
            char32_t codePoints[2];
            const char *label;
        };
        static constexpr EmojiTableEntry table[] = {
            { { 0x1F60A, 0 }, "微笑" }, { { 0x1F600, 0 }, "开心" }, { { 0x1F602, 0 }, "笑哭" }, { { 0x1F923, 0 }, "大笑" },
            { { 0x1F60D, 0 }, "喜欢" }, { { 0x1F970, 0 }, "幸福" }, { { 0x1F618, 0 }, "飞吻" }, { { 0x1F60E, 0 }, "酷" },
            { { 0x1F973, 0 }, "庆祝" }, { { 0x1F914, 0 }, "思考" }, { { 0x1F917, 0 }, "拥抱" }, { { 0x1F92D, 0 }, "偷笑" },
            { { 0x1F605, 0 }, "汗笑" }, { { 0x1F609, 0 }, "眨眼" }, { { 0x1F60B, 0 }, "美味" }, { { 0x1F61C, 0 }, "调皮" },
            { { 0x1F62D, 0 }, "大哭" }, { { 0x1F97A, 0 }, "委屈" }, { { 0x1F622, 0 }, "难过" }, { { 0x1F624, 0 }, "生气" },
            { { 0x1F631, 0 }, "惊讶" }, { { 0x1F634, 0 }, "睡觉" }, { { 0x1F929, 0 }, "崇拜" }, { { 0x1F607, 0 }, "天使" },
            { { 0x1F44D, 0 }, "赞" }, { { 0x1F44E, 0 }, "踩" }, { { 0x1F44F, 0 }, "鼓掌" }, { { 0x1F64F, 0 }, "感谢" },
            { { 0x1F91D, 0 }, "握手" }, { { 0x1F4AA, 0 }, "加油" }, { { 0x1F44B, 0 }, "挥手" }, { { 0x1F44C, 0 }, "好的" },
            { { 0x2764, 0xFE0F }, "爱心" }, { { 0x1F494, 0 }, "心碎" }, { { 0x1F495, 0 }, "两颗心" }, { { 0x1F4AF, 0 }, "满分" },
            { { 0x1F389, 0 }, "礼花" }, { { 0x1F382, 0 }, "蛋糕" }, { { 0x1F381, 0 }, "礼物" }, { { 0x1F339, 0 }, "玫瑰" },
            { { 0x2600, 0xFE0F }, "太阳" }, { { 0x1F319, 0 }, "月亮" }, { { 0x2B50, 0 }, "星星" }, { { 0x1F525, 0 }, "火焰" },
            { { 0x1F436, 0 }, "小狗" }, { { 0x1F431, 0 }, "小猫" }, { { 0x1F340, 0 }, "幸运草" }, { { 0x2615, 0 }, "咖啡" },
        };
        QList<ImEmoji> list;
        for (const EmojiTableEntry &entry : table) {
            QString text = QString::fromUcs4(&entry.codePoints[0], 1);
            // The second slot holds U+FE0F for symbols such as U+2764 that need it to be drawn as
            // emoji; zero must not be appended as a character.
            if (entry.codePoints[1] != 0)
                text += QString::fromUcs4(&entry.codePoints[1], 1);
            list.append(ImEmoji { text, QString::fromUtf8(entry.label) });
        }
        return list;
    }();
    return emojis;
}

std::pair<int, int> imEmojiSelectionBounds(const ImTextEditingValue &value)
{
    const int length = int(value.text.size());
    int start = value.selectionStart();
    int end = value.selectionEnd();
    // A selection that is unset or reaches past the text becomes a caret at the end, so an
    // inserted emoji is appended.
    if (start < 0 || end < 0 || end > length)
        return { length, length };
    const bool collapsed = start == end;
    const QList<int> boundaries = imEmojiGraphemeBoundaries(value.text);
    for (qsizetype i = 0; i + 1 < boundaries.size(); ++i) {
        const int clusterStart = boundaries[i];
        const int clusterEnd = boundaries[i + 1];
        const int originalStart = start;
        // A caret inside a cluster moves behind it, while a real selection grows backwards to take
        // the cluster in. In "a😀", where the emoji covers 1-3, a caret at 2 becomes 3-3 and a
        // selection 2-3 becomes 1-3.
        if (clusterStart < originalStart && originalStart < clusterEnd)
            start = collapsed ? clusterEnd : clusterStart;
        // The end moves forward in both cases, so a caret's two offsets stay equal and a selection
        // 0-2 in the same text becomes 0-3.
        if (clusterStart < end && end < clusterEnd)
            end = clusterEnd;
    }
    return { start, std::max(start, end) };
}

ImTextEditingValue replaceImEmojiSelection(const ImTextEditingValue &value, const QString &emoji)
{
    // With a caret the range is empty and the emoji is simply inserted there.
    const auto [start, end] = imEmojiSelectionBounds(value);
    return replaceImEmojiRange(value, start, end, emoji);
}

ImTextEditingValue deleteImEmojiSelection(const ImTextEditingValue &value)
{
    const auto [start, end] = imEmojiSelectionBounds(value);
    // A selection is removed as a whole; the code below acts as backspace for a caret.
    if (start != end)
        return replaceImEmojiRange(value, start, end, QString());
    // Nothing stands before the caret, so there is nothing to delete.
    if (start == 0)
        return value;
    // The text is cut at the caret, so the last boundary is the caret and the one before it starts
    // the cluster to delete. For "a😀" with the caret at 3 the boundaries are 0, 1, 3, and 1-3 is
    // removed, both halves of the emoji together.
    const QList<int> boundaries = imEmojiGraphemeBoundaries(value.text.left(start));
    const int previous = boundaries.size() >= 2 ? boundaries[boundaries.size() - 2] : 0;
    return replaceImEmojiRange(value, previous, start, QString());
}
