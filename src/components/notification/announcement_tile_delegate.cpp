/*
 * Paints and measures announcement cards in a list view. paint() reads the record from ItemRole,
 * draws the cover or a type icon, then the title and summary; sizeHint() repeats the same
 * arithmetic with the same fonts, so the two must change together. A cover that is not cached is
 * requested once in the background, and coverArrived() is emitted when the load ends, so that a
 * listener can repaint.
 */
#include "components/notification/announcement_tile_delegate.h"

#include "api/notification/notification_records.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/notification/announcement_list_model.h"
#include "components/notification/local_notification_type_icon.h"
#include "components/notification/notification_style.h"
#include "platform/images/image_loader.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

// Belongs to the row's height but stays unpainted below the card: sizeHint() adds it and paint()
// takes it off.
constexpr int kAnnouncementRowGap = 10;
constexpr int kAnnouncementTitleGap = 3;
constexpr int kAnnouncementDotGap = 6;
constexpr int kAnnouncementDotSize = 8;

// Both objects are held by QPointer because either may be destroyed while the coroutine is
// waiting.
QCoro::Task<void> loadAnnouncementCover(QPointer<ImageLoader> loader, QString url, QPointer<AnnouncementTileDelegate> delegate)
{
    if (!loader)
        co_return;
    // The same size as in the cached() lookup of cover(), so that the next paint asks for what was
    // loaded here.
    auto loading = loader->load(url, QSize(80, 80));
    (void)co_await std::move(loading);
    // The load's result is not examined, so the signal also follows a failed load; the repaint
    // then shows the icon again.
    if (delegate)
        Q_EMIT delegate->coverArrived();
}

QFont announcementTitleFont()
{
    QFont font = NotificationStyle::standard().titleFont;
    font.setPixelSize(14);
    font.setWeight(QFont::Black);
    return font;
}

QFont announcementSummaryFont()
{
    QFont font = NotificationStyle::standard().smallFont;
    font.setPixelSize(12);
    return font;
}

// The summary in at most two lines; answers the height used.
int drawAnnouncementSummary(QPainter *painter, const QString &text, int x, int y, int width)
{
    if (text.isEmpty())
        return 0;
    const QFont font = announcementSummaryFont();
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    int height = 0;
    QList<QPair<int, int>> lines;
    // Stops after two lines, or earlier when the text runs out.
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
        height += metrics.height();
    }
    layout.endLayout();
    // sizeHint() passes no painter and gets the height alone, from the same line breaking that
    // paint() uses.
    if (painter) {
        painter->setFont(font);
        painter->setPen(NotificationStyle::standard().muted);
        for (int i = 0; i < lines.size(); ++i) {
            // The last line gets all the remaining text, so that eliding shows an ellipsis if some
            // is left over. If the lines start at 0 and 25 in a text of 60 characters, the second
            // is drawn from the remaining 35.
            QString shownLine = i == lines.size() - 1 ? text.mid(lines.at(i).first) : text.mid(lines.at(i).first, lines.at(i).second);
            // simplified() turns line breaks and runs of white space into single spaces, which a
            // one-line drawText() needs.
            shownLine = metrics.elidedText(shownLine.simplified(), Qt::ElideRight, width);
            painter->drawText(QPointF(x, y + i * metrics.height() + metrics.ascent()), shownLine);
        }
    }
    return height;
}

} // namespace

AnnouncementTileDelegate::AnnouncementTileDelegate(ImageLoader *loader, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_loader(loader)
{
}

QImage AnnouncementTileDelegate::cover(const QString &url) const
{
    if (!m_loader)
        return {};
    QImage image = m_loader->cached(url, QSize(80, 80));
    // A URL is asked for once in the delegate's life. Without the set, each repaint before the
    // cover arrives would start another load; a failed load is not retried either.
    if (image.isNull() && !m_requested.contains(url)) {
        m_requested.insert(url);
        // Painting is const, but the signal is emitted on a non-const delegate.
        fireAndForget(loadAnnouncementCover(m_loader, url, QPointer<AnnouncementTileDelegate>(const_cast<AnnouncementTileDelegate *>(this))));
    }
    return image;
}

void AnnouncementTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(AnnouncementListModel::ItemRole);
    if (!value.canConvert<AnnouncementSummary>())
        return;
    const AnnouncementSummary item = value.value<AnnouncementSummary>();
    const NotificationStyle &style = NotificationStyle::standard();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF card = QRectF(option.rect).adjusted(style.rowHorizontalPadding, 0, -style.rowHorizontalPadding, -kAnnouncementRowGap);
    painter->setPen(style.cardBorder);
    painter->setBrush(style.rowBackground);
    // The half-pixel inset centres a one-pixel outline on the pixels, so that it stays sharp and
    // inside the card.
    painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), style.cardRadius, style.cardRadius);

    const QRectF square(card.left() + style.columnSpacing, card.top() + style.columnSpacing, style.badgeSize, style.badgeSize);
    const QImage image = item.coverUrl.isEmpty() ? QImage() : cover(item.coverUrl);
    QPainterPath clip;
    clip.addRoundedRect(square, style.cardRadius, style.cardRadius);
    if (!image.isNull()) {
        painter->setClipPath(clip);
        // Fills the square and lets the clip cut the excess. An image of 160 by 80 in a square of
        // 40 becomes 80 by 40, losing 20 at each side.
        const QSizeF scaled = QSizeF(image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        painter->drawImage(QRectF(square.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image);
        // Clipping must end here, or the title and summary would be cut to the cover's square.
        painter->setClipping(false);
    } else {
        const LocalNotificationVisual visual = LocalNotificationVisual::fromType(item.announcementType);
        painter->setPen(Qt::NoPen);
        painter->setBrush(visual.background);
        painter->drawPath(clip);
        // Centres the glyph in the badge: a badge of 40 and a glyph of 20 give an inset of 10.
        const qreal inset = (style.badgeSize - style.glyphSize) / 2.0;
        LocalNotificationTypeIcon::paint(*painter, visual.kind, square.adjusted(inset, inset, -inset, -inset), visual.foreground);
    }

    int x = int(square.right()) + style.columnSpacing;
    const int right = int(card.right()) - style.columnSpacing;
    const QFont titleFont = announcementTitleFont();
    const QFontMetrics titleMetrics(titleFont);
    const int y = int(card.top()) + style.columnSpacing;
    if (!item.isRead) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(style.announcementDot);
        painter->drawEllipse(QRectF(x, y + (titleMetrics.height() - kAnnouncementDotSize) / 2.0, kAnnouncementDotSize,
            kAnnouncementDotSize));
        // An unread title starts 14 pixels further right, after the dot of 8 and its gap of 6.
        x += kAnnouncementDotSize + kAnnouncementDotGap;
    }
    painter->setFont(titleFont);
    painter->setPen(style.title);
    painter->drawText(QPointF(x, y + titleMetrics.ascent()), titleMetrics.elidedText(item.title, Qt::ElideRight, right - x));
    // Computed afresh because x may have moved past the dot; the summary stays aligned with the
    // cover's edge.
    const int textLeft = int(square.right()) + style.columnSpacing;
    drawAnnouncementSummary(painter, item.summary, textLeft, y + titleMetrics.height() + kAnnouncementTitleGap, right - textLeft);
    painter->restore();
}

QSize AnnouncementTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(AnnouncementListModel::ItemRole);
    if (!value.canConvert<AnnouncementSummary>())
        return {};
    const NotificationStyle &style = NotificationStyle::standard();
    const AnnouncementSummary item = value.value<AnnouncementSummary>();
    // The view's rectangle may be narrow or empty when it asks, so the width has a floor.
    const int width = std::max(option.rect.width(), 200);
    // The three spacings lie before the badge, between badge and text, and after the text. A width
    // of 360 with padding 16, spacing 12 and badge 44 leaves 248.
    const int textWidth = width - 2 * style.rowHorizontalPadding - 3 * style.columnSpacing - style.badgeSize;
    const int text = QFontMetrics(announcementTitleFont()).height() + kAnnouncementTitleGap
        + drawAnnouncementSummary(nullptr, item.summary, 0, 0, std::max(textWidth, 40));
    // The tallest need wins: the style's minimum, the badge with its margins, or the text with its
    // margins.
    const int card = std::max({style.rowMinHeight, style.badgeSize + 2 * style.columnSpacing, text + 2 * style.columnSpacing});
    return {width, card + kAnnouncementRowGap};
}
