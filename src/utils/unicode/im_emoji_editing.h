#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The value of a chat text input: its text, the selection as base and extent offsets in UTF-16 code units
// (-1 when the input never had a caret) and the range an input method is still composing, if any.
struct ImTextEditingValue final {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    std::optional<std::pair<int, int>> composing; // [start, end)

    [[nodiscard]] int selectionStart() const { return std::min(selectionBase, selectionExtent); }
    [[nodiscard]] int selectionEnd() const { return std::max(selectionBase, selectionExtent); }
    [[nodiscard]] bool isCollapsed() const { return selectionBase == selectionExtent; }
    [[nodiscard]] static ImTextEditingValue collapsed(QString text, int caret)
    {
        return ImTextEditingValue { std::move(text), caret, caret, std::nullopt };
    }

    friend bool operator==(const ImTextEditingValue &, const ImTextEditingValue &) = default;
};

// One emoji of the composer's panel: the characters it inserts and its Chinese label.
struct ImEmoji final {
    QString text;
    QString label;
};

// The composer's 48 emoji in panel order.
[[nodiscard]] const QList<ImEmoji> &imComposerEmojis();

// The [start, end) ranges of the text's grapheme clusters that are emoji (pictographs, flags, keycaps,
// sequences with a variation selector, zero-width joiner or skin tone), for drawing them with the colour
// emoji font.
[[nodiscard]] QList<std::pair<int, int>> imEmojiRanges(const QString &text);

// The selection widened so that neither end lies inside a grapheme cluster; (length, length) when the
// selection is unusable (negative or past the text).
[[nodiscard]] std::pair<int, int> imEmojiSelectionBounds(const ImTextEditingValue &value);
// The selection replaced by the emoji, the caret collapsed right after it, no composing range.
[[nodiscard]] ImTextEditingValue replaceImEmojiSelection(const ImTextEditingValue &value, const QString &emoji);
// The selection removed; with a collapsed caret, the grapheme cluster before it. A caret at 0 with nothing
// selected gives the value back unchanged.
[[nodiscard]] ImTextEditingValue deleteImEmojiSelection(const ImTextEditingValue &value);
