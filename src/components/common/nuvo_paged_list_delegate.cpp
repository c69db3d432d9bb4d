/*
 * Draws and measures the rows of a PagedListModel by branching on the kind that each index
 * reports. Item rows go to the delegate held in m_items, or to QStyledItemDelegate when there is
 * none; the other rows become a spinner or centred, wrapped text. paint() and sizeHint() take the
 * same font and side padding for a text row and must stay in step, or the text outgrows the height
 * measured for it. The spinner's angle is read from a clock at paint time, so it turns only as
 * often as the row is repainted.
 */
#include "components/common/nuvo_paged_list_delegate.h"

#include "components/common/nuvo_paged_list_style.h"
#include "components/common/nuvo_wrapped_text.h"
#include "stores/paging/paged_list_model.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kPagedSpinnerTurnMs = 1000;
constexpr int kPagedSpinnerArcDegrees = 270;
// QPainter angles are in sixteenths of a degree.
constexpr int kPagedSpinnerAngleUnit = 16;

PagedListModel::RowKind pagedRowKind(const QModelIndex &index)
{
    // An index whose data holds no RowKind gives the enum's zero value here, not an error.
    return index.data(PagedListModel::KindRole).value<PagedListModel::RowKind>();
}

qreal pagedSpinnerAngle()
{
    // One clock, started at the first call, serves every spinner, so they all turn in phase. With
    // a turn of 1000 ms, 1250 ms elapsed leaves 250, which gives 90 degrees.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return qreal(clock.elapsed() % kPagedSpinnerTurnMs) * 360 / kPagedSpinnerTurnMs;
}

} // namespace

NuvoPagedListDelegate::NuvoPagedListDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void NuvoPagedListDelegate::setItemDelegate(QAbstractItemDelegate *items)
{
    // Dropping the old connections first keeps a replaced delegate from still causing layouts, and
    // the same delegate set twice from being connected twice. The new one's sizeHintChanged is
    // passed on as this delegate's own, since that is the one a view listens to.
    if (m_items)
        disconnect(m_items, nullptr, this, nullptr);
    m_items = items;
    if (items)
        connect(items, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
}

bool NuvoPagedListDelegate::isSpinnerRow(const QModelIndex &index)
{
    const PagedListModel::RowKind kind = pagedRowKind(index);
    return kind == PagedListModel::RowKind::Loading || kind == PagedListModel::RowKind::LoadingMore;
}

bool NuvoPagedListDelegate::isActionRow(const QModelIndex &index)
{
    switch (pagedRowKind(index)) {
    case PagedListModel::RowKind::RefreshFailed:
    case PagedListModel::RowKind::LoadFailed:
    case PagedListModel::RowKind::LoadMoreFailed:
    case PagedListModel::RowKind::LoadMore:
        return true;
    default:
        return false;
    }
}

void NuvoPagedListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Item rows are handed on before save(), so the painter arrives with the view's state and none
    // of the settings below.
    if (pagedRowKind(index) == PagedListModel::RowKind::Item) {
        if (m_items)
            m_items->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const NuvoPagedListStyle &style = NuvoPagedListStyle::standard();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isSpinnerRow(index)) {
        const qreal size = style.spinnerSize;
        // A pen is centred on its path, so the arc moves in by half the stroke: 24 wide with a 2.5
        // stroke leaves 21.5, and the outer edge stays within 24.
        const qreal inset = style.spinnerStroke / 2;
        const QPointF centre = QRectF(option.rect).center();
        const QRectF arc = QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size)
                               .adjusted(inset, inset, -inset, -inset);
        QPen pen(style.spinner, style.spinnerStroke);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        // QPainter counts angles counter-clockwise; the minus makes the arc turn clockwise. At 90
        // degrees the start is -1440, and the span stays 4320.
        painter->drawArc(arc, int(-pagedSpinnerAngle() * kPagedSpinnerAngleUnit),
            kPagedSpinnerArcDegrees * kPagedSpinnerAngleUnit);
        painter->restore();
        return;
    }
    const bool action = isActionRow(index);
    const bool enabled = index.data(PagedListModel::EnabledRole).toBool();
    const NuvoTextStyle &text = action ? style.actionText : style.secondaryText;
    QFont font = text.font;
    if (action && enabled && (option.state & QStyle::State_MouseOver))
        font.setUnderline(true);
    painter->setFont(font);
    painter->setPen(action && !enabled ? style.actionDisabled : text.color);
    const QRect box = option.rect.adjusted(style.statusRowPadding, 0, -style.statusRowPadding, 0);
    NuvoWrappedText::paint(painter, box, index.data(Qt::DisplayRole).toString(), Qt::AlignCenter);
    painter->restore();
}

bool NuvoPagedListDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // An event that the item delegate does not take (false) still reaches the base class; status
    // rows skip the item delegate altogether.
    if (m_items && pagedRowKind(index) == PagedListModel::RowKind::Item && m_items->editorEvent(event, model, option, index))
        return true;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QSize NuvoPagedListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (pagedRowKind(index) == PagedListModel::RowKind::Item)
        return m_items ? m_items->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    const NuvoPagedListStyle &style = NuvoPagedListStyle::standard();
    const int width = option.rect.width();
    if (isSpinnerRow(index))
        return { width, style.spinnerSize + 2 * style.statusRowPadding };
    const NuvoTextStyle &text = isActionRow(index) ? style.actionText : style.secondaryText;
    // The same width that paint() leaves for the text. The floor of 1 keeps the wrap width
    // positive in a very narrow row: 20 - 32 would be -12.
    const int textWidth = std::max(1, width - 2 * style.statusRowPadding);
    const QSize bounds = NuvoWrappedText::measure(text.font, index.data(Qt::DisplayRole).toString(), textWidth);
    return { width, bounds.height() + 2 * style.statusRowPadding };
}
