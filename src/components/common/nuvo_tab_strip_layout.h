#pragma once

#include <QList>

#include <optional>

// What a sliding tab strip is asked for, in logical pixels.
struct NuvoTabStripOptions final {
    qreal paddingLeft = 0;
    qreal paddingRight = 0;
    qreal fontSize = 14;
    qreal height = 48;
    qreal spacing = 24;
    bool equalWidths = false; // up to 3 tabs: centred when they fit, equal widths with minTabWidth
    std::optional<qreal> minTabWidth; // before text scaling
    bool fillWidth = false; // up to 3 tabs: they share the whole width
    std::optional<qreal> indicatorWidth; // the underline's largest width
    qreal textScale = 1;
};

// Where each tab and the underline go. Pure geometry, so it can be checked without drawing; x values are
// relative to the start of the row inside the padding.
class NuvoTabStripLayout final {
public:
    static constexpr int kMaxGroupedTabs = 3;

    struct Indicator {
        qreal centre = 0;
        qreal width = 0;
    };

    // labelWidths: each label's natural one-line width; maxWidth: the strip's width, padding included.
    [[nodiscard]] static NuvoTabStripLayout compute(
        const QList<qreal> &labelWidths, qreal maxWidth, const NuvoTabStripOptions &options);

    [[nodiscard]] qsizetype count() const { return m_widths.size(); }
    [[nodiscard]] qreal left(qsizetype index) const { return m_lefts.at(index); }
    [[nodiscard]] qreal width(qsizetype index) const { return m_widths.at(index); }
    [[nodiscard]] qreal centre(qsizetype index) const { return left(index) + width(index) / 2; }
    [[nodiscard]] qreal available() const { return m_available; }
    [[nodiscard]] qreal total() const { return m_total; }
    // As wide as the available width or the tabs, whichever is larger; it scrolls when the tabs are.
    [[nodiscard]] qreal rowWidth() const { return std::max(m_available, m_total); }
    [[nodiscard]] bool scrolls() const { return m_total > m_available; }

    // The page position clamped to the tabs.
    [[nodiscard]] qreal clampPosition(qreal position) const;
    // How strongly tab index shows as selected at position: 1 on it, falling to 0 one page away.
    [[nodiscard]] static qreal emphasis(qreal position, qsizetype index);
    [[nodiscard]] Indicator indicator(qreal position) const;

private:
    QList<qreal> m_widths;
    QList<qreal> m_lefts;
    qreal m_available = 0;
    qreal m_total = 0;
    std::optional<qreal> m_indicatorWidth;
};
