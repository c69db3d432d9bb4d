/*
 * Draws a topic as a pill-shaped button, with sizes and colours from PublishEditorStyle.
 * sizeHint() and paintEvent() use the same padding, gap and icon sizes, so a change to one has to
 * be matched in the other. The chip removes nothing itself; its owner acts on the button's clicked
 * signal.
 */
#include "components/post/publish_topic_chip.h"

#include "components/common/nuvo_icons.h"
#include "components/post/publish_editor_style.h"

#include <QPainter>
#include <QPainterPath>

PublishTopicChip::PublishTopicChip(const QString &name, bool removable, QWidget *parent)
    : QAbstractButton(parent)
    , m_removable(removable)
{
    const PublishEditorStyle &s = PublishEditorStyle::standard();
    setText(QStringLiteral("#") + name);
    setFont(s.chip.font);
    setCursor(removable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A chip that can't be removed offers no action, so the Tab key skips it.
    setFocusPolicy(removable ? Qt::StrongFocus : Qt::NoFocus);
    setEnabled(true);
    if (removable) {
        setToolTip(QStringLiteral("移除话题"));
        setAccessibleName(QStringLiteral("移除话题 ") + text());
    } else {
        setAccessibleName(text());
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PublishTopicChip::sizeHint() const
{
    const PublishEditorStyle &s = PublishEditorStyle::standard();
    // For a text 60 pixels wide this gives 84, and a removable chip adds 4 + 14 for the cross,
    // which makes 102.
    int width = s.chipPadding * 2 + fontMetrics().horizontalAdvance(text());
    if (m_removable)
        width += s.chipCloseGap + s.chipCloseIcon;
    return { width, s.chipHeight };
}

QSize PublishTopicChip::minimumSizeHint() const
{
    return sizeHint();
}

void PublishTopicChip::paintEvent(QPaintEvent *)
{
    const PublishEditorStyle &s = PublishEditorStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), s.chipRadius, s.chipRadius);
    painter.fillPath(pill, isDown() ? s.chipPressedFill : s.chipFill);
    if (hasFocus()) {
        painter.setPen(QPen(s.chip.color, 1));
        painter.drawPath(pill);
    }
    QRect textRect = rect().adjusted(s.chipPadding, 0, -s.chipPadding, 0);
    if (m_removable) {
        // QRect::right() is the last pixel inside, one less than the true edge, hence the + 1. At
        // width 102 the cross spans 76 to 90, leaving the padding of 12 after it.
        const QRectF close(textRect.right() - s.chipCloseIcon + 1, (height() - s.chipCloseIcon) / 2.0, s.chipCloseIcon,
            s.chipCloseIcon);
        NuvoIcons::paint(painter, NuvoIconShape::Close, close, s.chipClose);
        textRect.setRight(int(close.left()) - s.chipCloseGap);
    }
    painter.setFont(font());
    painter.setPen(s.chip.color);
    // The text is shortened with an ellipsis only if the chip is narrower than its sizeHint().
    painter.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}
