/*
 * Shows a picker's friend rows at full height and turns a click on a friend into a request with
 * that friend's user id. The rows go through setRows to the model, which the delegate reads for
 * painting. activate only emits toggleRequested and leaves the tick alone, because the ticks
 * follow the rows passed in.
 */
#include "components/messages/group_invitee_list.h"

#include "components/messages/group_invitee_delegate.h"
#include "components/messages/group_invitee_list_model.h"
#include "components/messages/group_invitee_picker_style.h"
#include "components/messages/message_timeline_images.h"
#include "components/common/image_loader_scope.h"
#include "platform/images/image_loader.h"

GroupInviteeList::GroupInviteeList(QWidget *parent)
    : QListView(parent)
    , m_model(new GroupInviteeListModel(this))
    , m_delegate(new GroupInviteeDelegate(m_model, this))
    , m_images(new MessageTimelineImages(this))
{
    setObjectName(QStringLiteral("group_invitee_list"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    m_delegate->setImages(m_images);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    // Headings and friends differ in height (28 and 56), so one measured row can't stand for the
    // rest.
    setUniformItemSizes(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    // Pictures can arrive after their rows were painted, so each arrival repaints the viewport.
    connect(m_images, &MessageTimelineImages::pictureReady, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) { activate(index.row()); });
}

void GroupInviteeList::showEvent(QShowEvent *event)
{
    // Fills in a missing loader only, so later shows keep the one already set.
    if (!m_images->loader())
        m_images->setLoader(ImageLoaderScope::loaderFor(this));
    QListView::showEvent(event);
}

void GroupInviteeList::setRows(const QList<ChatGroupFriendRow> &rows)
{
    m_model->setRows(rows);
    // The height hint depends on the rows, so the layout has to ask for it again.
    updateGeometry();
}

void GroupInviteeList::setManagedNote(const QString &note)
{
    m_delegate->setManagedNote(note);
}

int GroupInviteeList::rowOf(qint64 userId) const
{
    const QList<ChatGroupFriendRow> &rows = m_model->rows();
    // Headings are skipped by kind, so whatever id their person field holds can't match.
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).kind == ChatGroupFriendRow::Kind::person && rows.at(i).person.userId == userId)
            return int(i);
    return -1;
}

void GroupInviteeList::activate(int row)
{
    // Callers may pass any number, including the -1 of rowOf, so the range is checked here.
    if (!isEnabled() || row < 0 || row >= m_model->rows().size())
        return;
    const ChatGroupFriendRow &item = m_model->rows().at(row);
    if (item.kind == ChatGroupFriendRow::Kind::person)
        Q_EMIT toggleRequested(item.person.userId);
}

QSize GroupInviteeList::sizeHint() const
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    int height = 0;
    // Two headings and three friends give 2 * 28 + 3 * 56 = 224.
    for (const ChatGroupFriendRow &row : m_model->rows())
        height += row.kind == ChatGroupFriendRow::Kind::header ? style.headerHeight : style.rowHeight;
    return QSize(QListView::sizeHint().width(), height);
}
