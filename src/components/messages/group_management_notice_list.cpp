/*
 * Paints management notices as rows with a mark-as-read area on the right, in a list as tall as
 * its rows. setNotices turns each notice into finished strings and resets the model; the delegate
 * then measures and paints the span through the same helper, so row heights fit the drawn text.
 * markArea serves both the painting and the hit test. A click there only emits markReadRequested,
 * and the row changes when setNotices brings the new state.
 */
#include "components/messages/group_management_notice_list.h"

#include "components/messages/group_management_notices_section.h"
#include "components/messages/group_notice_style.h"
#include "utils/json_read.h"

#include <QAbstractListModel>
#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace {

// Both paint and sizeHint use these two, so a changed layout has to be changed in both methods.
constexpr int kNoticeRowPadding = 8;
constexpr int kNoticeLineGap = 4;

// The notices as rows; the span is worked out when the notices are set (it reads the viewer's remarks).
class GroupManagementNoticeModel final : public QAbstractListModel {
public:
    // Holds finished text, so painting and measuring a row needs no JSON and no name lookup.
    struct Row {
        QString id;
        QString groupName;
        QString span;
        QString time;
        bool read = false;
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows, bool marking)
    {
        beginResetModel();
        m_rows = std::move(rows);
        // One flag for the whole list: while a mark runs, every unread row is drawn muted and
        // ignores clicks. It changes inside the reset so that the rows are repainted even if their
        // own data is the same.
        m_marking = marking;
        endResetModel();
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row &row = m_rows.at(index.row());
        switch (role) {
        case GroupManagementNoticeList::IdRole:
            return row.id;
        case GroupManagementNoticeList::GroupNameRole:
            return row.groupName;
        case Qt::DisplayRole:
        case GroupManagementNoticeList::SpanRole:
            return row.span;
        case GroupManagementNoticeList::TimeRole:
            return row.time;
        case GroupManagementNoticeList::ReadRole:
            return row.read;
        case GroupManagementNoticeList::MarkingRole:
            return m_marking;
        default:
            return {};
        }
    }

private:
    QList<Row> m_rows;
    bool m_marking = false;
};

// The span laid out at the width beside the mark area.
void groupNoticeSpanDocument(QTextDocument &document, const QString &span, int width)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    // The default margin of a text document would indent the span against the name and the time,
    // and add to the row height.
    document.setDocumentMargin(0);
    document.setDefaultFont(style.body.font);
    // Has to come before setHtml, since a default style sheet applies only to HTML that is set
    // after it.
    document.setDefaultStyleSheet(QStringLiteral("body { color: %1; }").arg(style.body.color.name()));
    document.setHtml(QStringLiteral("<body>%1</body>").arg(span));
    // A negative width would switch wrapping off, so a row narrower than the mark area still gets
    // a width of 1.
    document.setTextWidth(qMax(1, width));
}

// The result can be zero or negative in a very narrow row; groupNoticeSpanDocument copes with
// that.
int groupNoticeTextWidth(int rowWidth)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    return rowWidth - style.markAreaWidth - style.rowGap;
}

// paint moves y down the row in the order in which sizeHint adds the heights: padding, name, gap,
// span, gap, time, padding. A new line of text has to go into both.
class GroupManagementNoticeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GroupNoticeStyle &style = GroupNoticeStyle::standard();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        // The divider lies in the top pixel of a row's own padding, so it adds no height, and the
        // first row has none.
        if (index.row() > 0)
            painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), style.divider);
        const int textWidth = groupNoticeTextWidth(row.width());
        int y = row.top() + kNoticeRowPadding;
        const QFontMetrics nameMetrics(style.name.font);
        painter->setFont(style.name.font);
        painter->setPen(style.accent);
        painter->drawText(QRect(row.left(), y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(index.data(GroupManagementNoticeList::GroupNameRole).toString(), Qt::ElideRight, textWidth));
        y += nameMetrics.height() + kNoticeLineGap;
        QTextDocument document;
        groupNoticeSpanDocument(document, index.data(GroupManagementNoticeList::SpanRole).toString(), textWidth);
        // The document draws from the origin, so the painter is moved to the span's place and then
        // back, because the time and the mark below use the list's coordinates.
        painter->translate(row.left(), y);
        document.drawContents(painter);
        painter->translate(-row.left(), -y);
        // Document heights are fractional and are rounded up as in sizeHint: 33.2 counts as 34,
        // plus the gap of 4.
        y += int(std::ceil(document.size().height())) + kNoticeLineGap;
        const QFontMetrics smallMetrics(style.small.font);
        painter->setFont(style.small.font);
        painter->setPen(style.muted);
        painter->drawText(QRect(row.left(), y, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            index.data(GroupManagementNoticeList::TimeRole).toString());

        const QRect mark = GroupManagementNoticeList::markArea(row);
        const bool read = index.data(GroupManagementNoticeList::ReadRole).toBool();
        const bool marking = index.data(GroupManagementNoticeList::MarkingRole).toBool();
        painter->setFont(style.body.font);
        // An unread row keeps its "标为已读" text while a mark runs and only loses the accent colour.
        painter->setPen(read || marking ? style.muted : style.accent);
        painter->drawText(mark, Qt::AlignCenter, read ? QStringLiteral("已读") : QStringLiteral("标为已读"));
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GroupNoticeStyle &style = GroupNoticeStyle::standard();
        // Rows span the list's width (the view asks before it has placed them).
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // The viewport's width wins over the option's rectangle, as the span has to wrap here
        // exactly as it will when painted.
        const int width = view && view->viewport()->width() > 0 ? view->viewport()->width() : qMax(1, option.rect.width());
        QTextDocument document;
        groupNoticeSpanDocument(document, index.data(GroupManagementNoticeList::SpanRole).toString(), groupNoticeTextWidth(width));
        // The two gaps are those above and below the span.
        const int height = 2 * kNoticeRowPadding + QFontMetrics(style.name.font).height() + 2 * kNoticeLineGap
            + int(std::ceil(document.size().height())) + QFontMetrics(style.small.font).height();
        return { width, qMax(style.managementRowMinHeight, height) };
    }
};

} // namespace

GroupManagementNoticeList::GroupManagementNoticeList(QWidget *parent)
    : QListView(parent)
    , m_model(new GroupManagementNoticeModel(this))
{
    setObjectName(QStringLiteral("group_management_notice_list"));
    setModel(m_model);
    setItemDelegate(new GroupManagementNoticeDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A new width wraps the spans differently, so the rows are laid out again on each resize.
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
}

// right() is the last pixel inside the rectangle, hence the + 1: a row from 0 with width 300 has
// right() 299, and an area 80 wide would start at 220. Vertically the area is centred on the row.
QRect GroupManagementNoticeList::markArea(const QRect &row)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    return { row.right() + 1 - style.markAreaWidth, row.center().y() - style.markAreaHeight / 2, style.markAreaWidth,
        style.markAreaHeight };
}

void GroupManagementNoticeList::setNotices(const QList<GroupManagementNotice> &notices, bool marking)
{
    QList<GroupManagementNoticeModel::Row> rows;
    rows.reserve(notices.size());
    for (const GroupManagementNotice &notice : notices) {
        // A missing or null name falls back to the general word for a group chat.
        const Json *group = JsonRead::find(notice.notice, "group_name");
        rows.append({ notice.id, group && !group->is_null() ? JsonRead::lenientText(*group) : QStringLiteral("群聊"),
            GroupManagementNoticesSection::noticeSpan(notice.notice, this),
            GroupManagementNoticesSection::formatTime(notice.notice), notice.isRead() });
    }
    // The header knows the model only by its base class; the cast holds because the constructor
    // creates exactly this type.
    static_cast<GroupManagementNoticeModel *>(m_model)->setRows(std::move(rows), marking);
    // Must follow the reset, as it measures the rows now in the model.
    fitHeight();
}

void GroupManagementNoticeList::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // A release below the last row has no valid index, and one on the text part of a row does
    // nothing.
    if (event->button() != Qt::LeftButton || !index.isValid() || !markArea(visualRect(index)).contains(at))
        return;
    // The same two states that paint the label muted also make it ignore clicks.
    if (index.data(ReadRole).toBool() || index.data(MarkingRole).toBool())
        return;
    // Comes last because the receiver may replace the rows, after which the index would be stale.
    Q_EMIT markReadRequested(index.data(IdRole).toString());
}

void GroupManagementNoticeList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The width decides how the spans wrap, so a resize can change the total height.
    fitHeight();
}

void GroupManagementNoticeList::fitHeight()
{
    int height = 0;
    QStyleOptionViewItem option;
    // Only the width matters for measuring. An empty model leaves the sum at 0 and the list
    // collapses.
    option.rect = QRect(0, 0, viewport()->width(), 0);
    option.widget = this;
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += itemDelegate()->sizeHint(option, m_model->index(row, 0)).height();
    // Setting the height triggers another resizeEvent, which calls this method again; the
    // comparison ends that loop once the height fits.
    if (height != this->height())
        setFixedHeight(height);
}
