#include "components/post/post_thumbnail_retry_view.h"

#include "components/post/post_media_style.h"

#include <QPainter>

PostThumbnailRetryView::PostThumbnailRetryView(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("post-thumbnail-retry"));
    setToolTip(kLongText);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(kLongText);
}

QString PostThumbnailRetryView::shownText() const
{
    const PostMediaStyle &style = PostMediaStyle::standard();
    const qreal font = style.retryText.pixelSize();
    const qreal lineFactor = style.retryText.lineHeight.value_or(1);
    const qreal innerWidth = width() - 2 * style.retryPadding;
    const qreal innerHeight = height() - 2 * style.retryPadding;
    // The long text needs room for four font sizes across and two lines down, as it may wrap. At a
    // 12 px font and line factor 1.5 that is 48 by 36 px inside the padding.
    if (innerWidth < 4 * font || innerHeight < 2 * font * lineFactor)
        return kShortText;
    return kLongText;
}

void PostThumbnailRetryView::paintEvent(QPaintEvent *)
{
    const PostMediaStyle &style = PostMediaStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), style.retryBackground);
    painter.setFont(style.retryText.font);
    painter.setPen(style.retryText.color);
    const QRect inner = rect().adjusted(style.retryPadding, style.retryPadding, -style.retryPadding, -style.retryPadding);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, shownText());
}
