#include "components/companion/companion_history_row_delegate.h"

#include "api/companion/companion_history.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_style.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kHistoryLineGap = 4;
constexpr int kHistoryBlockGap = 10;
constexpr int kHistoryButtonHeight = 32;
constexpr int kHistoryButtonInset = 14;

const CompanionServiceHistory *historySegmentAt(const QModelIndex &index)
{
    return pagedValue<CompanionServiceHistory>(index.data(PagedListModel::ItemRole));
}

int historyLineHeight()
{
    return QFontMetrics(CompanionStyle::standard().cardLine.font).height();
}


} // namespace

CompanionHistoryRowContent CompanionHistoryRowContent::of(const CompanionServiceHistory &segment)
{
    CompanionHistoryRowContent content;
    content.title = segment.productTitle;
    content.status = companionHistoryStatus(segment.status);
    content.start = companionTime(segment.startAt);
    content.end = QStringLiteral("至 ") + companionTime(segment.endAt);
    content.pay = QStringLiteral("本段约定报酬 ") + companionMoney(segment.providerIncomeMinor);
    if (!segment.appeals.isEmpty())
        content.appeal = QStringLiteral("最近申诉：") + companionHistoryAppealStatus(segment.appeals.first().status);
    return content;
}

CompanionHistoryRowDelegate::CompanionHistoryRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

CompanionHistoryRowDelegate::Layout CompanionHistoryRowDelegate::layoutFor(
    const QRect &row, const CompanionHistoryRowContent &content)
{
    const CompanionStyle &style = CompanionStyle::standard();
    Layout layout;
    layout.card = row.adjusted(0, style.panelOuterSpacing, 0, -style.panelOuterSpacing);
    const QRect inner = layout.card.adjusted(style.panelPadding, style.panelPadding, -style.panelPadding, -style.panelPadding);
    const QSize badge = CompanionBadge::sizeFor(content.status);
    const int titleHeight = std::max(QFontMetrics(style.cardTitle.font).height(), badge.height());
    layout.badge = QRect(QPoint(inner.right() + 1 - badge.width(), inner.y() + (titleHeight - badge.height()) / 2), badge);
    layout.title = QRect(inner.x(), inner.y(), std::max(0, layout.badge.x() - 8 - inner.x()), titleHeight);
    const int line = historyLineHeight();
    int y = layout.title.bottom() + 1 + kHistoryBlockGap;
    layout.start = QRect(inner.x(), y, inner.width(), line);
    y += line + kHistoryLineGap;
    layout.end = QRect(inner.x(), y, inner.width(), line);
    y += line + kHistoryBlockGap;
    layout.pay = QRect(inner.x(), y, inner.width(), line);
    y += line;
    if (!content.appeal.isEmpty()) {
        y += kHistoryLineGap;
        layout.appeal = QRect(inner.x(), y, inner.width(), line);
        y += line;
    }
    y += kHistoryBlockGap;
    const int buttonWidth = QFontMetrics(style.cardButton).horizontalAdvance(kOpenText) + 2 * kHistoryButtonInset;
    layout.button = QRect(inner.x(), y, std::min(buttonWidth, inner.width()), kHistoryButtonHeight);
    layout.card.setBottom(layout.button.bottom() + style.panelPadding);
    return layout;
}

QSize CompanionHistoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionServiceHistory *segment = historySegmentAt(index);
    if (!segment)
        return { option.rect.width(), 0 };
    const int width = option.rect.width() > 0 ? option.rect.width() : 390;
    const Layout layout = layoutFor(QRect(0, 0, width, 10000), CompanionHistoryRowContent::of(*segment));
    return { width, layout.card.bottom() + 1 + CompanionStyle::standard().panelOuterSpacing };
}

void CompanionHistoryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionServiceHistory *segment = historySegmentAt(index);
    if (!segment)
        return;
    const CompanionStyle &style = CompanionStyle::standard();
    const CompanionHistoryRowContent content = CompanionHistoryRowContent::of(*segment);
    const Layout layout = layoutFor(option.rect, content);
    painter->save();
    CompanionPanel::paintCard(*painter, QRectF(layout.card));
    painter->setRenderHint(QPainter::Antialiasing);
    companionPaintRowLine(*painter, layout.title, content.title, style.cardTitle.font, style.cardTitle.color);
    CompanionBadge::paint(*painter, layout.badge, content.status, style.accent);

    companionPaintRowLine(*painter, layout.start, content.start, style.cardLine.font, style.cardLine.color);
    companionPaintRowLine(*painter, layout.end, content.end, style.cardLine.font, style.cardLine.color);
    companionPaintRowLine(*painter, layout.pay, content.pay, style.cardLine.font, style.cardTitle.color);
    if (!content.appeal.isEmpty())
        companionPaintRowLine(*painter, layout.appeal, content.appeal, style.cardLine.font, style.accent);

    companionPaintRowButton(*painter, layout.button, kOpenText);
    painter->restore();
}

bool CompanionHistoryRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const CompanionServiceHistory *segment = historySegmentAt(index);
    if (mouse->button() != Qt::LeftButton || !segment)
        return false;
    const Layout layout = layoutFor(option.rect, CompanionHistoryRowContent::of(*segment));
    if (!layout.button.contains(mouse->position().toPoint()))
        return false;
    Q_EMIT openRequested(segment->id);
    return true;
}
