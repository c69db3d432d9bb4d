#pragma once

#include "components/messages/message_row_layout.h"

#include <QCache>
#include <QPointer>
#include <QStyledItemDelegate>

#include <utility>

class MessageDeliveryIndicator;
class MessageTimelineImages;
class MessageTimelineModel;

// Lays out and paints every timeline row itself (no widget per message): dividers, notices, avatars, sender
// lines, bubbles of each kind, reply previews, share cards, delivery marks, receipts and draft progress.
// Layouts are cached per row revision and width, so a repaint or a hit test does not lay out again.
class MessageTimelineDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MessageTimelineDelegate(QObject *parent = nullptr);

    void setImages(MessageTimelineImages *images);
    void setIndicator(MessageDeliveryIndicator *indicator);
    // The region of a row under the mouse button, drawn pressed.
    void setPressed(int row, MessageRowHitKind kind, int link = -1);
    // The link under the mouse, drawn hovered (-1: none).
    void setHoveredLink(int row, int link);
    // The link with the keyboard focus, drawn on a light background (-1: none).
    void setFocusedLink(int row, int link);
    // Steps of the spinners of sending and revoking messages.
    void setSpinnerPhase(int phase) { m_spinnerPhase = phase; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The layout of a row at the width of `option.rect`.
    [[nodiscard]] const MessageRowLayout *layoutFor(const QModelIndex &index, int width) const;
    void clearCache()
    {
        m_cache.clear();
        m_lastLayouts.clear();
    }

private:
    void paintNormal(QPainter &painter, const MessageRowLayout &layout, const QModelIndex &index) const;
    void paintContent(QPainter &painter, const MessageRowLayout &layout, const ImMessage &message, bool pressed) const;
    void paintAvatar(QPainter &painter, const MessageRowLayout &layout, bool pressed) const;
    void paintIndicator(QPainter &painter, const MessageRowLayout &layout, const ImMessage &message) const;

    // The row's revision and the width.
    using LayoutKey = std::pair<quint64, int>;
    mutable QCache<LayoutKey, MessageRowLayout> m_cache;
    // Each row identity's last layout and its row, whose text the next layout of that row takes over.
    struct LastLayout {
        LayoutKey key;
        int row = -1;
    };
    mutable QCache<QString, LastLayout> m_lastLayouts;
    QPointer<MessageTimelineImages> m_images;
    QPointer<MessageDeliveryIndicator> m_indicator;
    int m_pressedRow = -1;
    int m_pressedLink = -1;
    int m_hoveredRow = -1;
    int m_hoveredLink = -1;
    int m_focusedRow = -1;
    int m_focusedLink = -1;
    MessageRowHitKind m_pressedKind = MessageRowHitKind::None;
    int m_spinnerPhase = 0;
};
