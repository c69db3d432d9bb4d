/*
 * Paints a rounded strip with a loudspeaker and keeps the notice in a child label laid over it.
 * setNotice turns the raw notice into display text, stores it in m_text and has elide cut it to
 * the label's width. Each resize cuts again from m_text, so a wider strip shows more of the
 * notice.
 */
#include "components/messages/group_notice_banner.h"

#include "components/common/nuvo_label.h"
#include "components/messages/conversation_frame_icons.h"
#include "components/messages/conversation_frame_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

GroupNoticeBanner::GroupNoticeBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("im_group_notice"));
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    auto *row = new QHBoxLayout(this);
    const QMargins outer = style.noticeMargins;
    const QMargins inner = style.noticePadding;
    // The left margin leaves room for the icon, which is painted and not a layout item. It must
    // add up to the same place paintEvent uses, or the text would run over the loudspeaker.
    row->setContentsMargins(outer.left() + inner.left() + style.noticeIconSize + style.noticeSpacing,
        outer.top() + inner.top(), outer.right() + inner.right(), outer.bottom() + inner.bottom());
    m_label = new NuvoLabel(this);
    m_label->setFont(style.noticeText.font);
    m_label->setStyleSheet(style.noticeText.styleSheet());
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(1);
    // With the width hint ignored, a long notice can't push the strip wider; the label takes what
    // the row gives it.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    setNotice(std::nullopt);
}

QString GroupNoticeBanner::displayText(const std::optional<QString> &notice)
{
    const QString trimmed = notice.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return kEmptyText;
    // Keeps the heading from appearing twice: "最新公告 A" stays as it is, while "A" becomes "最新公告:
    // A".
    if (trimmed.startsWith(kLatestNotice))
        return trimmed;
    return kLatestNoticePrefix + trimmed;
}

void GroupNoticeBanner::setNotice(const std::optional<QString> &notice)
{
    const QString text = displayText(notice);
    // An unchanged notice is skipped unless the label is still empty.
    if (text == m_text && !m_label->text().isEmpty())
        return;
    m_text = text;
    setToolTip(nuvoPlainToolTip(m_text));
    elide();
}

void GroupNoticeBanner::elide()
{
    // One line: the notice may hold line breaks of its own.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_label->setText(m_label->fontMetrics().elidedText(line, Qt::ElideRight, qMax(0, m_label->width())));
}

void GroupNoticeBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt passes the resize to the layout first, so the label already has its new width here.
    elide();
}

void GroupNoticeBanner::paintEvent(QPaintEvent *)
{
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(style.noticeMargins));
    QPainterPath path;
    path.addRoundedRect(box, style.noticeRadius, style.noticeRadius);
    painter.fillPath(path, style.noticeBackground);
    const qreal iconLeft = box.left() + style.noticePadding.left();
    const QRectF iconRect(iconLeft, box.center().y() - style.noticeIconSize / 2.0, style.noticeIconSize,
        style.noticeIconSize);
    ConversationFrameIcons::paint(painter, ConversationFrameIcon::Loudspeaker, iconRect, style.noticeIcon);
}
