/*
 * Lays out and paints one row of the sort list. regions() derives the rectangles from the row's
 * rectangle alone, and both paint() and the list's mouse and tooltip handling use it, so what is
 * drawn and what reacts stay in the same place. Picture, label and move flags come from the
 * model's roles; the delegate holds no state of its own.
 */
#include "components/post/post_image_sort_delegate.h"

#include "components/common/nuvo_icons.h"
#include "components/post/post_image_sort_model.h"
#include "components/post/post_media_style.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Three short bars: the grip of a draggable row.
void paintSortHandle(QPainter &painter, const QRect &box, const QColor &color)
{
    // The bars lie 6 px apart and run 8 px to either side of the centre, whatever the box size.
    painter.save();
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre = QRectF(box).center();
    for (int i = -1; i <= 1; ++i)
        painter.drawLine(QPointF(centre.x() - 8, centre.y() + i * 6), QPointF(centre.x() + 8, centre.y() + i * 6));
    painter.restore();
}

// The album's forward chevron turned to point up (-90°) or down (90°).
void paintSortChevron(QPainter &painter, const QRect &box, qreal angle, const QColor &color)
{
    painter.save();
    const QPointF centre = QRectF(box).center();
    // Moving the origin to the centre before rotating makes the icon turn in place; it is then
    // drawn around (0, 0).
    painter.translate(centre);
    painter.rotate(angle);
    const qreal side = box.height() * 0.6;
    NuvoIcons::paint(painter, NuvoIconShape::ChevronRight, QRectF(-side / 2, -side / 2, side, side), color);
    painter.restore();
}

} // namespace

// Works inwards from both ends and gives the label what is left. For a 400 px row at 0 with
// padding 16, gap 12, preview 48, handle 24 and buttons 32, the handle starts at 360, down at 322,
// up at 284, and the label spans 76 to 271. The + 1 terms are there because QRect::right() is left
// + width - 1.
PostImageSortDelegate::Regions PostImageSortDelegate::regions(const QRect &row)
{
    const PostMediaStyle &style = PostMediaStyle::standard();
    const int pad = style.sortSheetPadding;
    const int midY = row.center().y();
    Regions p;
    p.preview = QRect(row.left() + pad, midY - style.sortPreviewSize / 2, style.sortPreviewSize, style.sortPreviewSize);
    p.handle = QRect(row.right() - pad - style.sortHandleSize + 1, midY - style.sortHandleSize / 2,
        style.sortHandleSize, style.sortHandleSize);
    p.down = QRect(p.handle.left() - style.sortGap / 2 - style.sortButtonSize, midY - style.sortButtonSize / 2,
        style.sortButtonSize, style.sortButtonSize);
    p.up = p.down.translated(-style.sortButtonSize - style.sortGap / 2, 0);
    const int labelLeft = p.preview.right() + 1 + style.sortGap;
    // In a narrow row the buttons can reach the label's start; the width then stops at 0 instead
    // of going negative.
    p.label = QRect(labelLeft, row.top(), qMax(0, p.up.left() - style.sortGap - labelLeft), row.height());
    return p;
}

void PostImageSortDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const PostMediaStyle &style = PostMediaStyle::standard();
    const Regions p = regions(option.rect);
    // The view paints its rows with one painter, so pen, font and clip must not leak into the next
    // row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_HasFocus)
        painter->fillRect(option.rect, style.sortRowSelected);

    QPainterPath clip;
    clip.addRoundedRect(QRectF(p.preview), style.sortPreviewRadius, style.sortPreviewRadius);
    painter->fillPath(clip, style.tileBackground);
    const QImage preview = index.data(PostImageSortModel::PreviewRole).value<QImage>();
    if (!preview.isNull()) {
        // Cropped to fill the square.
        const QSize scaled = preview.size().scaled(p.preview.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(p.preview.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        painter->setClipPath(clip);
        painter->drawImage(target, preview);
        // Without this the label and buttons, which lie outside the preview, would be clipped
        // away.
        painter->setClipping(false);
    } else {
        NuvoIcons::paint(*painter, NuvoIconShape::Landscape, QRectF(p.preview).adjusted(12, 12, -12, -12),
            style.placeholderIcon);
    }

    painter->setFont(style.sortRowLabel.font);
    painter->setPen(style.sortRowLabel.color);
    painter->drawText(p.label, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());

    const bool canUp = index.data(PostImageSortModel::CanMoveUpRole).toBool();
    const bool canDown = index.data(PostImageSortModel::CanMoveDownRole).toBool();
    // The flags change only the colour here; the list's press handler does not read them.
    paintSortChevron(*painter, p.up, -90, canUp ? style.sortIcon : style.sortIconDisabled);
    paintSortChevron(*painter, p.down, 90, canDown ? style.sortIcon : style.sortIconDisabled);
    paintSortHandle(*painter, p.handle, style.sortIcon);

    painter->setPen(style.sortDivider);
    // bottomLeft() is still inside the row, so the line uses the row's last pixel row and no
    // neighbour paints over it.
    painter->drawLine(option.rect.bottomLeft() + QPoint(style.sortSheetPadding, 0), option.rect.bottomRight());
    painter->restore();
}

// Each row has the same height, which the list's uniform item sizes depend on.
QSize PostImageSortDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return { option.rect.width(), PostMediaStyle::standard().sortRowHeight };
}
