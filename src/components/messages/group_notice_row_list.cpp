/*
 * Draws group notices as painted list rows, without a widget per row, in one of three looks chosen
 * by the section: pending, processed or removed. setApplications and setRemovals turn notices into
 * finished rows, hand them to the model and fit the list's height to them. The delegate reads the
 * rows back through roles, and its sizeHint must add up to what its paint draws. The button
 * rectangles come from approveArea and rejectArea for both painting and clicks, and a click is
 * matched to its notice by row number in m_applications.
 */
#include "components/messages/group_notice_row_list.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/common/painted_avatars.h"
#include "components/messages/group_notice_sections_view.h"
#include "components/messages/group_notice_style.h"
#include "stores/messages/user_display_name_context.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kNoticeRowLineGap = 4;
constexpr int kNoticeRowButtonGap = 8;
constexpr int kNoticeRowDecidedPadding = 10;
// The arc turns once a second, like the kit's spinner.
constexpr int kNoticeRowSpinStep = 12;
// Integer division gives 33 ms a step; 30 steps of 12 degrees make a turn in 990 ms.
constexpr int kNoticeRowSpinInterval = 1000 * kNoticeRowSpinStep / 360;

// One painted row with every text worked out when the notices are set (the names read the viewer's remarks).
struct GroupNoticeRow {
    // The application id or the removal's record id, as text.
    QString key;
    QString name;
    QString initial;
    QString avatar;
    QString verb;
    QString groupName;
    // Message, status, approved and processing are filled for applications only.
    QString message;
    QString status;
    bool approved = false;
    // Tag and time are filled for removals only; application rows leave them empty.
    QString tag;
    QString time;
    bool processing = false;
};

class GroupNoticeRowModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<GroupNoticeRow> rows)
    {
        // The rows are replaced as a whole between the reset calls, so the view drops its old
        // indexes and sizes and no index outlives the row it meant.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const GroupNoticeRow &row = m_rows.at(index.row());
        switch (role) {
        case GroupNoticeRowList::KeyRole:
            return row.key;
        case Qt::DisplayRole:
        case GroupNoticeRowList::NameRole:
            return row.name;
        case GroupNoticeRowList::InitialRole:
            return row.initial;
        case GroupNoticeRowList::AvatarRole:
            return row.avatar;
        case GroupNoticeRowList::VerbRole:
            return row.verb;
        case GroupNoticeRowList::GroupNameRole:
            return row.groupName;
        case GroupNoticeRowList::MessageRole:
            return row.message;
        case GroupNoticeRowList::StatusRole:
            return row.status;
        case GroupNoticeRowList::ApprovedRole:
            return row.approved;
        case GroupNoticeRowList::TagRole:
            return row.tag;
        case GroupNoticeRowList::TimeRole:
            return row.time;
        case GroupNoticeRowList::ProcessingRole:
            return row.processing;
        default:
            return {};
        }
    }

private:
    QList<GroupNoticeRow> m_rows;
};

// The taller of the avatar and the two text lines with their gap. Both paint and sizeHint use it,
// so the parts below the identity start where the row height expects them.
int groupNoticeIdentityHeight()
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    return qMax(style.avatarSize,
        QFontMetrics(style.name.font).height() + kNoticeRowLineGap + QFontMetrics(style.body.font).height());
}

// A card's rectangle in its row: the gap to the next card lies below it.
QRect groupNoticeCardIn(const QRect &row)
{
    return row.adjusted(0, 0, 0, -GroupNoticeStyle::standard().cardGap);
}

// Height of the tinted message box at the given outer width: the text wraps in what the padding
// leaves, at least 1 px, and the padding is added back above and below.
int groupNoticeMessageHeight(const QString &message, int width)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    const int textWidth = qMax(1, width - 2 * style.messagePadding);
    return NuvoWrappedText::measure(style.body.font, message, textWidth).height() + 2 * style.messagePadding;
}

// The text gets 14 px on each side, but the button never gets narrower than the mark area less 16
// px, so short labels still give a fair target.
int groupNoticeButtonWidth(const QString &text)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    return qMax(style.markAreaWidth - 16, QFontMetrics(style.body.font).horizontalAdvance(text) + 28);
}

// The tag's box fits its text, with 2 px above and below. sizeHint calls it at 0, 0 just for the
// height.
QRect groupNoticeTagRect(const QString &tag, int left, int top)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    const QFontMetrics metrics(style.small.font);
    return { left, top, metrics.horizontalAdvance(tag) + 2 * style.tagPadding, metrics.height() + 4 };
}

class GroupNoticeRowDelegate final : public QStyledItemDelegate {
public:
    GroupNoticeRowDelegate(GroupNoticeSection section, QAbstractItemView *view)
        : QStyledItemDelegate(view)
        , m_section(section)
        , m_view(view)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GroupNoticeStyle &style = GroupNoticeStyle::standard();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Processed rows have no card: a divider, the identity and the status at the right. They
        // return early, so the rest of the method deals with cards.
        if (m_section == GroupNoticeSection::processed) {
            const QRect row = option.rect;
            // The divider lies on a row's top edge, so the first row goes without one.
            if (index.row() > 0)
                painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), style.divider);
            const QString status = index.data(GroupNoticeRowList::StatusRole).toString();
            const QFontMetrics metrics(style.small.font);
            const int statusWidth = metrics.horizontalAdvance(status);
            // The status is measured first and its width and a gap are taken off the identity, so
            // a long name is cut before it reaches the status.
            const QRect identity(row.left(), row.top() + kNoticeRowDecidedPadding, row.width() - statusWidth - style.rowGap,
                groupNoticeIdentityHeight());
            paintIdentity(painter, index, identity);
            painter->setFont(style.small.font);
            painter->setPen(index.data(GroupNoticeRowList::ApprovedRole).toBool() ? style.accent : style.muted);
            // QRect::right() is left + width - 1, hence the + 1 here and in the other rectangles.
            // In a row 300 wide from 0, right() is 299 and a status 40 wide starts at 260.
            painter->drawText(QRect(row.right() + 1 - statusWidth, identity.top(), statusWidth, identity.height()),
                Qt::AlignRight | Qt::AlignVCenter, status);
            painter->restore();
            return;
        }
        const QRect card = groupNoticeCardIn(option.rect);
        paintCard(painter, card);
        const QRect inner = card.adjusted(style.cardPadding, style.cardPadding, -style.cardPadding, -style.cardPadding);
        const QRect identity(inner.left(), inner.top(), inner.width(), groupNoticeIdentityHeight());
        paintIdentity(painter, index, identity);
        // Pending gets the whole row rectangle as well, because the button areas are worked out
        // from the row and not from the card's inside.
        if (m_section == GroupNoticeSection::pending)
            paintPending(painter, index, option.rect, inner, identity.bottom() + 1 + style.rowGap);
        else
            paintRemoved(painter, index, inner, identity.bottom() + 1 + 8);
        painter->restore();
    }

    // Adds up the same parts that paint draws for the section. A change to a gap or a height there
    // has to be made here too, or rows would overlap or leave holes.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GroupNoticeStyle &style = GroupNoticeStyle::standard();
        // Rows span the list's width (the view asks before it has placed them).
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // The viewport's width counts once it is above 0; before that the option's width is used,
        // at least 1. The width matters because the pending message wraps to it.
        const int width = view && view->viewport()->width() > 0 ? view->viewport()->width() : qMax(1, option.rect.width());
        if (m_section == GroupNoticeSection::processed)
            return { width, groupNoticeIdentityHeight() + 2 * kNoticeRowDecidedPadding };
        const int inner = width - 2 * style.cardPadding;
        // Common to both kinds of card: padding at top and bottom, the identity, and the gap that
        // groupNoticeCardIn cuts off again below the card.
        int height = 2 * style.cardPadding + groupNoticeIdentityHeight() + style.cardGap;
        // Pending adds a gap, the message box, another gap and the button row. The buttons are
        // placed from the card's bottom, so this sum is what keeps them clear of the message.
        if (m_section == GroupNoticeSection::pending)
            height += style.rowGap + groupNoticeMessageHeight(index.data(GroupNoticeRowList::MessageRole).toString(), inner)
                + style.rowGap + style.buttonHeight;
        else
            height += 8 + groupNoticeTagRect(index.data(GroupNoticeRowList::TagRole).toString(), 0, 0).height() + 8
                + QFontMetrics(style.small.font).height();
        return { width, height };
    }

private:
    static void paintCard(QPainter *painter, const QRect &card)
    {
        const GroupNoticeStyle &style = GroupNoticeStyle::standard();
        QPainterPath path;
        path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), style.cardRadius, style.cardRadius);
        painter->fillPath(path, style.cardFill);
        painter->setPen(QPen(style.cardBorder, 1));
        painter->drawPath(path);
    }

    // The avatar, the name on one line and below it the verb with the group's name in green.
    void paintIdentity(QPainter *painter, const QModelIndex &index, const QRect &box) const
    {
        const GroupNoticeStyle &style = GroupNoticeStyle::standard();
        const QRect circle(box.left(), box.top() + (box.height() - style.avatarSize) / 2, style.avatarSize, style.avatarSize);
        // The loader is looked up at the first paint that finds none bound, and later paints keep
        // it.
        if (!m_avatars.hasLoader() && m_view)
            m_avatars.bind(ImageLoaderScope::loaderFor(m_view), m_view->viewport());
        const QString url = index.data(GroupNoticeRowList::AvatarRole).toString();
        // Without an address no picture is requested, and the null image is passed on together
        // with the initial.
        const QImage picture = url.isEmpty() ? QImage() : m_avatars.picture(url, QSize(style.avatarDecode, style.avatarDecode));
        PaintedAvatars::paint(painter, circle, picture, index.data(GroupNoticeRowList::InitialRole).toString(), style.avatarFill,
            style.accent, style.name.font);

        const int left = circle.right() + 1 + style.rowGap;
        // Stays at 1 px or more even when the row is narrower than the avatar.
        const int width = qMax(1, box.right() + 1 - left);
        const QFontMetrics nameMetrics(style.name.font);
        const QFontMetrics bodyMetrics(style.body.font);
        // Centres the two lines as one block, so they stay level with the avatar whichever of the
        // two is taller.
        const int top = box.top() + (box.height() - nameMetrics.height() - kNoticeRowLineGap - bodyMetrics.height()) / 2;
        painter->setFont(style.name.font);
        painter->setPen(style.name.color);
        painter->drawText(QRect(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(index.data(GroupNoticeRowList::NameRole).toString(), Qt::ElideRight, width));
        const int lineTop = top + nameMetrics.height() + kNoticeRowLineGap;
        const QString verb = index.data(GroupNoticeRowList::VerbRole).toString();
        // The verb takes its width first and the group's name gets the rest: of 200 px, a verb of
        // 70 leaves 130, in which the name is cut with an ellipsis.
        const int verbWidth = qMin(width, bodyMetrics.horizontalAdvance(verb));
        painter->setFont(style.body.font);
        painter->setPen(style.muted);
        painter->drawText(QRect(left, lineTop, verbWidth, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, verb);
        QFont groupFont = style.body.font;
        groupFont.setBold(true);
        const QFontMetrics groupMetrics(groupFont);
        const int groupWidth = qMax(0, width - verbWidth);
        painter->setFont(groupFont);
        painter->setPen(style.accent);
        painter->drawText(QRect(left + verbWidth, lineTop, groupWidth, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            groupMetrics.elidedText(index.data(GroupNoticeRowList::GroupNameRole).toString(), Qt::ElideRight, groupWidth));
    }

    // Draws the message box from top downwards, then either the spinner or the two buttons at the
    // card's bottom. The row rectangle must be the one the view reports, since clicks are tested
    // against areas worked out from it.
    static void paintPending(QPainter *painter, const QModelIndex &index, const QRect &row, const QRect &inner, int top)
    {
        const GroupNoticeStyle &style = GroupNoticeStyle::standard();
        const QString message = index.data(GroupNoticeRowList::MessageRole).toString();
        const QRect box(inner.left(), top, inner.width(), groupNoticeMessageHeight(message, inner.width()));
        QPainterPath tinted;
        tinted.addRoundedRect(QRectF(box), style.messageRadius, style.messageRadius);
        painter->fillPath(tinted, style.messageFill);
        painter->setFont(style.body.font);
        painter->setPen(style.muted);
        NuvoWrappedText::paint(painter,
            box.adjusted(style.messagePadding, style.messagePadding, -style.messagePadding, -style.messagePadding), message);

        if (index.data(GroupNoticeRowList::ProcessingRole).toBool()) {
            // In place of the buttons while the decision runs.
            const QRect buttons = GroupNoticeRowList::approveArea(row);
            // The spinner ends at the approve button's right edge and is centred on its height.
            const QRectF arc(buttons.right() + 1 - style.spinnerSize, buttons.center().y() - style.spinnerSize / 2.0,
                style.spinnerSize, style.spinnerSize);
            painter->setPen(QPen(style.accent, style.spinnerStroke, Qt::SolidLine, Qt::RoundCap));
            // The list creates the model with itself as parent, which is how this static method
            // reaches the current angle. Any other parent gives an arc that stands still at 0.
            const auto *list = qobject_cast<const GroupNoticeRowList *>(index.model() ? index.model()->parent() : nullptr);
            const int turned = list ? list->spinAngle() : 0;
            // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
            // The arc starts at the top and runs 270 degrees clockwise; a turn of 30 moves its
            // start to 60 degrees, which is one o'clock.
            painter->drawArc(arc.adjusted(1, 1, -1, -1), (90 - turned) * 16, -270 * 16);
            return;
        }
        const QRect reject = GroupNoticeRowList::rejectArea(row);
        const qreal radius = style.buttonHeight / 2.0;
        QPainterPath outlined;
        outlined.addRoundedRect(QRectF(reject).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter->setPen(QPen(style.cardBorder, 1));
        painter->drawPath(outlined);
        painter->setPen(style.muted);
        painter->drawText(reject, Qt::AlignCenter, QStringLiteral("拒绝"));
        const QRect approve = GroupNoticeRowList::approveArea(row);
        QPainterPath filled;
        filled.addRoundedRect(QRectF(approve), radius, radius);
        painter->fillPath(filled, style.accent);
        painter->setPen(style.cardFill);
        painter->drawText(approve, Qt::AlignCenter, QStringLiteral("同意"));
    }

    // Draws the tag, then 8 px lower the time on one line. With the 8 px above the tag, these are
    // the parts sizeHint adds for a removed row.
    static void paintRemoved(QPainter *painter, const QModelIndex &index, const QRect &inner, int top)
    {
        const GroupNoticeStyle &style = GroupNoticeStyle::standard();
        const QString tag = index.data(GroupNoticeRowList::TagRole).toString();
        const QRect tagRect = groupNoticeTagRect(tag, inner.left(), top);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(tagRect), style.tagRadius, style.tagRadius);
        painter->fillPath(ground, style.dangerPale);
        painter->setFont(style.small.font);
        painter->setPen(style.danger);
        painter->drawText(tagRect, Qt::AlignCenter, tag);
        const QFontMetrics metrics(style.small.font);
        painter->setPen(style.muted);
        painter->drawText(QRect(inner.left(), tagRect.bottom() + 1 + 8, inner.width(), metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(index.data(GroupNoticeRowList::TimeRole).toString(), Qt::ElideRight, inner.width()));
    }

    GroupNoticeSection m_section;
    QAbstractItemView *m_view;
    // Mutable because paint is const, yet it binds the loader and asks for pictures.
    mutable PaintedAvatars m_avatars;
};

// Fills the parts that applications and removals share; the caller adds the rest. The name is
// resolved through the view's context, and the initial is taken from that resolved name, so the
// two agree even when it differs from the nickname.
GroupNoticeRow groupNoticePersonRow(QWidget *view, const QString &key, const QString &nickname, qint64 userId,
    const QString &avatar, const QString &verb, const QString &groupName)
{
    UserDisplayNameArgs person;
    person.userId = userId;
    GroupNoticeRow row;
    row.key = key;
    row.name = UserDisplayNameContext::userName(view, nickname, person);
    row.initial = PaintedAvatars::initialOf(row.name, QStringLiteral("?"));
    row.avatar = avatar;
    row.verb = verb;
    row.groupName = groupName;
    return row;
}

} // namespace

GroupNoticeRowList::GroupNoticeRowList(GroupNoticeSection section, QWidget *parent)
    : QListView(parent)
    , m_section(section)
    , m_model(new GroupNoticeRowModel(this))
{
    setObjectName(QStringLiteral("group_notice_rows_") + groupNoticeSectionWireValue(section));
    // The list owns the model as its parent, and the delegate relies on that parent to find the
    // spin angle.
    setModel(m_model);
    setItemDelegate(new GroupNoticeRowDelegate(section, this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    // No scroll bars are needed, as fitHeight makes the list as tall as its rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    m_spin = new QTimer(this);
    m_spin->setInterval(kNoticeRowSpinInterval);
    // Each tick only moves the angle and repaints. The rows and their sizes stay as they are, so
    // the model isn't touched.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + kNoticeRowSpinStep) % 360;
        viewport()->update();
    });
}

// Measured from the card's bottom right corner, inside the padding. With a row 300 wide, a padding
// of 12 and a button of 60, the left edge would be 300 - 12 - 60 = 228. The row must include the
// gap below the card, which is taken off here.
QRect GroupNoticeRowList::approveArea(const QRect &row)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    const QRect card = groupNoticeCardIn(row);
    const int width = groupNoticeButtonWidth(QStringLiteral("同意"));
    return { card.right() + 1 - style.cardPadding - width, card.bottom() + 1 - style.cardPadding - style.buttonHeight, width,
        style.buttonHeight };
}

// Placed from the approve button, 8 px to its left and on the same line, so it follows when that
// button's width or place changes.
QRect GroupNoticeRowList::rejectArea(const QRect &row)
{
    const QRect approve = approveArea(row);
    const int width = groupNoticeButtonWidth(QStringLiteral("拒绝"));
    return { approve.left() - kNoticeRowButtonGap - width, approve.top(), width, approve.height() };
}

// Replaces all rows and keeps the notices in the same order, since mouseReleaseEvent uses the row
// number to find the notice. Rows whose key is in processingKeys show the spinner and take no
// clicks, so the caller has to pass the keys again with each update.
void GroupNoticeRowList::setApplications(const QList<ManagedGroupApplicationNotice> &notices, const QSet<QString> &processingKeys)
{
    m_applications = notices;
    QList<GroupNoticeRow> rows;
    rows.reserve(notices.size());
    for (const ManagedGroupApplicationNotice &notice : notices) {
        // The trailing space separates the verb from the group's name, which is painted straight
        // after it.
        const QString verb = notice.requestSource == QLatin1String("member_invite") ? QStringLiteral("受邀加入 ")
                                                                                    : QStringLiteral("申请加入 ");
        GroupNoticeRow row = groupNoticePersonRow(this, QString::number(notice.applicationId), notice.applicantNickname,
            notice.applicantUserId, notice.applicantAvatarUrl, verb, notice.groupName);
        row.message = GroupNoticeSectionsView::messageText(notice.applicationMessage);
        row.status = GroupNoticeSectionsView::processedStatusLabel(notice.status);
        row.approved = notice.status == QLatin1String("approved");
        row.processing = processingKeys.contains(notice.processingKey());
        rows.append(std::move(row));
    }
    // Must be read before the rows are moved into the model, which leaves this list without
    // dependable contents.
    const bool deciding = std::any_of(rows.cbegin(), rows.cend(), [](const GroupNoticeRow &row) { return row.processing; });
    static_cast<GroupNoticeRowModel *>(m_model)->setRows(std::move(rows));
    // The timer runs only while some row is being decided, so an idle list doesn't repaint. The
    // angle isn't reset, and the next spinner goes on from where the last one stopped.
    if (deciding)
        m_spin->start();
    else
        m_spin->stop();
    fitHeight();
}

void GroupNoticeRowList::setRemovals(const QList<ManagedGroupRemovalNotice> &notices)
{
    // Removals have nothing to decide, and with this list empty a click finds no notice to send.
    m_applications.clear();
    QList<GroupNoticeRow> rows;
    rows.reserve(notices.size());
    for (const ManagedGroupRemovalNotice &notice : notices) {
        GroupNoticeRow row = groupNoticePersonRow(this, QString::number(notice.recordId), notice.memberNickname,
            notice.memberUserId, notice.memberAvatarUrl, QStringLiteral("被移出 "), notice.groupName);
        // A source other than "management" is shown as it came.
        row.tag = notice.leaveSource == QLatin1String("management") ? QStringLiteral("群管理移出") : notice.leaveSource;
        // Uses the time of leaving when there is one, else the time the event occurred.
        row.time = QStringLiteral("处理时间：") + GroupNoticeSectionsView::formatTimestamp(notice.leftAt ? notice.leftAt : notice.occurredAt);
        rows.append(std::move(row));
    }
    static_cast<GroupNoticeRowModel *>(m_model)->setRows(std::move(rows));
    fitHeight();
}

void GroupNoticeRowList::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (m_section != GroupNoticeSection::pending || event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // The bounds check protects the at() calls below, and a row already being decided ignores
    // clicks because its buttons aren't drawn.
    if (!index.isValid() || index.row() >= m_applications.size() || index.data(ProcessingRole).toBool())
        return;
    // The same row rectangle that the delegate paints with, so the areas below match the drawn
    // buttons. A release anywhere else in the row does nothing.
    const QRect row = visualRect(index);
    // Both buttons stay enabled while shown; there is no confirmation step.
    if (approveArea(row).contains(at))
        Q_EMIT decideRequested(m_applications.at(index.row()), QStringLiteral("approve"));
    else if (rejectArea(row).contains(at))
        Q_EMIT decideRequested(m_applications.at(index.row()), QStringLiteral("reject"));
}

void GroupNoticeRowList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A new width can wrap the messages differently and so change the row heights.
    fitHeight();
}

// Sums the delegate's row heights at the current viewport width and fixes the list to the total;
// with no rows the height is 0.
void GroupNoticeRowList::fitHeight()
{
    int height = 0;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, viewport()->width(), 0);
    option.widget = this;
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += itemDelegate()->sizeHint(option, m_model->index(row, 0)).height();
    // Setting the height triggers resizeEvent, which calls this again. The check ends that round
    // once the sum matches the height.
    if (height != this->height())
        setFixedHeight(height);
}
