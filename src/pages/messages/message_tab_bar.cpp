/*
 * Paints a row of text tabs by hand and turns clicks and the Left and Right keys into a selected
 * index. Both inputs go through setCurrentIndex, which alone changes m_current and emits
 * currentChanged. Painting, hit testing and the size hint all start from tabRect, so what is drawn
 * and what can be clicked stay aligned.
 */
#include "pages/messages/message_tab_bar.h"

#include "pages/messages/messages_page_style.h"
#include "viewmodels/messages/messages_page_texts.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// The list order is the index order that currentChanged reports, so moving a label changes which
// tab an index stands for.
MessageTabBar::MessageTabBar(QWidget *parent)
    : QWidget(parent)
    , m_labels { MessagesPageTexts::kChatsTab, MessagesPageTexts::kFriendsTab }
{
    setObjectName(QStringLiteral("messages_tab_bar"));
    // Focus comes by keyboard only, so a click does not bring up the focus highlight.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_labels.join(u' '));
}

void MessageTabBar::setCurrentIndex(int index)
{
    // An index out of range or already selected is dropped without a signal; keyPressEvent relies
    // on this at both ends.
    if (index < 0 || index >= m_labels.size() || index == m_current)
        return;
    // Set before the signal, so that a slot reading currentIndex() sees the new tab.
    m_current = index;
    update();
    Q_EMIT currentChanged(index);
}

QRect MessageTabBar::tabRect(int index) const
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    // Measured in the selected weight for both, so the labels never move.
    const QFontMetrics metrics(s.tabSelected.font);
    // With labels 32 and 30 wide and a gap of 24, the tabs start at 6 and at 6 + 32 + 24 = 62. An
    // index outside the list ends in a null rect, which labelGeometry checks for.
    int left = kFocusInset;
    for (int i = 0; i < m_labels.size(); ++i) {
        const int width = metrics.horizontalAdvance(m_labels.at(i));
        if (i == index)
            return { left, 0, width, height() };
        left += width + s.tabGap;
    }
    return {};
}

QSize MessageTabBar::sizeHint() const
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    const QRect last = tabRect(int(m_labels.size()) - 1);
    // QRect::right() is left + width - 1, hence the + 1.
    return { last.right() + 1 + std::max(s.tabGap, kFocusInset), s.appBarHeight };
}

MessageTabBar::LabelGeometry MessageTabBar::labelGeometry(int index) const
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    const QRect tab = tabRect(index);
    LabelGeometry geometry;
    if (tab.isNull())
        return geometry;
    // The ink of all labels, fallback fonts included (the Chinese glyphs often come from another font than the
    // style's, and reach lower than its metrics say): the underline goes below it, the highlight around both.
    const QFontMetrics metrics(s.tabSelected.font);
    QRect ink;
    for (const QString &label : m_labels)
        ink = ink.united(metrics.tightBoundingRect(label));
    // Ink, gap and underline are centred as one block. With height 44, ink 16 high starting 14
    // above the baseline, and an underline of 3: block 23, top 10, baseline 24, underline at 30.
    const int block = ink.height() + kIndicatorGap + s.tabIndicatorHeight;
    const int top = (height() - block) / 2;
    geometry.baseline = top - ink.top();
    geometry.indicator = QRect(tab.left(), top + ink.height() + kIndicatorGap, tab.width(), s.tabIndicatorHeight);
    geometry.highlight = QRect(tab.left() - kFocusInset, top - kHighlightPadding, tab.width() + 2 * kFocusInset,
        block + 2 * kHighlightPadding);
    return geometry;
}

void MessageTabBar::paintEvent(QPaintEvent *)
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRect rect = tabRect(i);
        const LabelGeometry geometry = labelGeometry(i);
        const bool selected = i == m_current;
        // Drawn first, so it lies under the label and the underline.
        if (selected && hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(s.tabFocus);
            painter.drawRoundedRect(geometry.highlight, s.tabIndicatorRadius * 2, s.tabIndicatorRadius * 2);
        }
        const NuvoTextStyle &text = selected ? s.tabSelected : s.tabUnselected;
        painter.setFont(text.font);
        painter.setPen(text.color);
        // Measured in the font really used, then centred in a rect measured in the selected one.
        const int advance = QFontMetrics(text.font).horizontalAdvance(m_labels.at(i));
        painter.drawText(QPoint(rect.left() + (rect.width() - advance) / 2, geometry.baseline), m_labels.at(i));
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(s.tabIndicator);
            painter.drawRoundedRect(QRectF(geometry.indicator), s.tabIndicatorRadius, s.tabIndicatorRadius);
        }
    }
}

void MessageTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_labels.size(); ++i) {
        if (tabRect(i).contains(event->position().toPoint())) {
            setCurrentIndex(i);
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void MessageTabBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // May pass -1 or one past the last tab, which changes nothing; the key is still accepted,
        // so it does not travel on to the parent.
        setCurrentIndex(event->key() == Qt::Key_Left ? m_current - 1 : m_current + 1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
