#include "components/companion/companion_replacement_row_delegate.h"

#include "api/companion/companion_replacement.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_style.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kReplacementLineGap = 4;
constexpr int kReplacementBlockGap = 10;
constexpr int kReplacementButtonHeight = 32;
constexpr int kReplacementButtonInset = 14;

const CompanionReplacement *replacementAt(const QModelIndex &index)
{
    return pagedValue<CompanionReplacement>(index.data(PagedListModel::ItemRole));
}


} // namespace

CompanionReplacementRowContent CompanionReplacementRowContent::of(const CompanionReplacement &offer)
{
    CompanionReplacementRowContent content;
    content.title = offer.productTitle.isEmpty() ? QStringLiteral("服务人员替换") : offer.productTitle;
    content.status = companionReplacementStatus(offer.status);
    content.provider = QStringLiteral("新人员：") + (offer.providerName.isEmpty() ? QStringLiteral("待确认") : offer.providerName);
    content.start = companionTime(offer.startAt);
    content.end = QStringLiteral("至 ") + companionTime(offer.endAt);
    if (offer.status == u"ready")
        content.handover = QStringLiteral("原服务人员继续履约，需现场交接后才切换。");
    if (offer.newProviderIncomeMinor)
        content.pay = QStringLiteral("本次承接报酬 ") + companionMoney(*offer.newProviderIncomeMinor);
    return content;
}

CompanionReplacementRowDelegate::CompanionReplacementRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

CompanionReplacementRowDelegate::Layout CompanionReplacementRowDelegate::layoutFor(
    const QRect &row, const CompanionReplacementRowContent &content)
{
    const CompanionStyle &style = CompanionStyle::standard();
    Layout layout;
    layout.card = row.adjusted(0, style.panelOuterSpacing, 0, -style.panelOuterSpacing);
    const QRect inner = layout.card.adjusted(style.panelPadding, style.panelPadding, -style.panelPadding, -style.panelPadding);
    const QSize badge = CompanionBadge::sizeFor(content.status);
    const int titleHeight = std::max(QFontMetrics(style.cardTitle.font).height(), badge.height());
    layout.badge = QRect(QPoint(inner.right() + 1 - badge.width(), inner.y() + (titleHeight - badge.height()) / 2), badge);
    layout.title = QRect(inner.x(), inner.y(), std::max(0, layout.badge.x() - 8 - inner.x()), titleHeight);
    const int body = QFontMetrics(style.cardName.font).height();
    const int line = QFontMetrics(style.cardLine.font).height();
    int y = layout.title.bottom() + 1 + kReplacementBlockGap;
    layout.provider = QRect(inner.x(), y, inner.width(), body);
    y += body + kReplacementLineGap;
    layout.start = QRect(inner.x(), y, inner.width(), line);
    y += line + kReplacementLineGap;
    layout.end = QRect(inner.x(), y, inner.width(), line);
    y += line;
    if (!content.handover.isEmpty()) {
        y += kReplacementLineGap;
        layout.handover = QRect(inner.x(), y, inner.width(), line);
        y += line;
    }
    if (!content.pay.isEmpty()) {
        y += kReplacementLineGap;
        layout.pay = QRect(inner.x(), y, inner.width(), body);
        y += body;
    }
    y += kReplacementBlockGap;
    const int buttonWidth = QFontMetrics(style.cardButton).horizontalAdvance(kOpenText) + 2 * kReplacementButtonInset;
    layout.button = QRect(inner.x(), y, std::min(buttonWidth, inner.width()), kReplacementButtonHeight);
    layout.card.setBottom(layout.button.bottom() + style.panelPadding);
    return layout;
}

QSize CompanionReplacementRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionReplacement *offer = replacementAt(index);
    if (!offer)
        return { option.rect.width(), 0 };
    const int width = option.rect.width() > 0 ? option.rect.width() : 390;
    const Layout layout = layoutFor(QRect(0, 0, width, 10000), CompanionReplacementRowContent::of(*offer));
    return { width, layout.card.bottom() + 1 + CompanionStyle::standard().panelOuterSpacing };
}

void CompanionReplacementRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionReplacement *offer = replacementAt(index);
    if (!offer)
        return;
    const CompanionStyle &style = CompanionStyle::standard();
    const CompanionReplacementRowContent content = CompanionReplacementRowContent::of(*offer);
    const Layout layout = layoutFor(option.rect, content);
    painter->save();
    CompanionPanel::paintCard(*painter, QRectF(layout.card));
    painter->setRenderHint(QPainter::Antialiasing);
    companionPaintRowLine(*painter, layout.title, content.title, style.cardTitle.font, style.cardTitle.color);
    CompanionBadge::paint(*painter, layout.badge, content.status, style.accent);
    companionPaintRowLine(*painter, layout.provider, content.provider, style.cardName.font, style.cardName.color);
    companionPaintRowLine(*painter, layout.start, content.start, style.cardLine.font, style.cardLine.color);
    companionPaintRowLine(*painter, layout.end, content.end, style.cardLine.font, style.cardLine.color);
    if (!content.handover.isEmpty())
        companionPaintRowLine(*painter, layout.handover, content.handover, style.cardLine.font, style.accent);
    if (!content.pay.isEmpty())
        companionPaintRowLine(*painter, layout.pay, content.pay, style.cardName.font, style.cardTitle.color);

    companionPaintRowButton(*painter, layout.button, kOpenText);
    painter->restore();
}

bool CompanionReplacementRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const CompanionReplacement *offer = replacementAt(index);
    if (mouse->button() != Qt::LeftButton || !offer)
        return false;
    const Layout layout = layoutFor(option.rect, CompanionReplacementRowContent::of(*offer));
    if (!layout.button.contains(mouse->position().toPoint()))
        return false;
    Q_EMIT openRequested(offer->id);
    return true;
}
