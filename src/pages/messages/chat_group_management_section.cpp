/*
 * Shows a group's pending join applications and its members as two cards drawn from one view model
 * state. A state change queues a render, which compares a text signature with the last one drawn
 * and builds both cards anew only when it differs. Rows are painted by delegates and hold no
 * button widgets, so an event filter on the list viewports turns mouse positions into cursors,
 * tooltips and taps, using the delegates' own rectangles. A tap takes the id from the row model
 * and looks the item up in the current state before the view model acts on it. The member menu
 * runs as a coroutine that may outlast the section and checks for that.
 */
#include "pages/messages/chat_group_management_section.h"

#include "async/fire_and_forget.h"
#include "components/common/anchored_action_menu.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_list_view.h"
#include "components/messages/chat_group_application_delegate.h"
#include "components/messages/chat_group_application_row_model.h"
#include "components/messages/chat_group_member_delegate.h"
#include "components/messages/chat_group_member_row_model.h"
#include "components/messages/chat_group_screen_style.h"
#include "components/messages/chat_group_screen_views.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_providers.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/text.h"
#include "viewmodels/messages/chat_group_detail_rules.h"
#include "viewmodels/messages/chat_group_management_lists_view_model.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The key becomes the object name, by which the button can be found. Equal minimum and maximum
// heights pin the size, and half the height as radius rounds the ends fully: a height of 28 gives
// a radius of 14.
QPushButton *sectionButton(const QString &text, NuvoButtonKind kind, const QString &key, QWidget *parent)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, kind);
    // The kit's buttons are full-height; these sit beside a row's text.
    button->setStyleSheet(QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; border-radius: %2px;"
                                         " padding: 0px %3px; font-size: %4px; }")
                              .arg(s.smallButtonHeight)
                              .arg(s.smallButtonHeight / 2)
                              .arg(s.smallButtonPadding)
                              .arg(s.smallButton.pixelSize()));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// "重试" beside a grey message.
QWidget *inlineRetry(const QString &message, const QString &key, std::function<void()> retry, QWidget *parent)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(chatGroupLabel(message, s.mutedText, row));
    auto *button = sectionButton(QStringLiteral("重试"), NuvoButtonKind::Text, key, row);
    // The row is the connection's context, so the handler is disconnected when the row is deleted.
    QObject::connect(button, &QPushButton::clicked, row, std::move(retry));
    line->addWidget(button);
    line->addStretch(1);
    return row;
}

// The list's "加载更多", or the disabled "加载中..." while a page loads.
QWidget *loadMoreButton(bool loadingMore, const QString &key, std::function<void()> more, QWidget *parent)
{
    auto *button = sectionButton(
        loadingMore ? QStringLiteral("加载中...") : QStringLiteral("加载更多"), NuvoButtonKind::Text, key, parent);
    // A disabled button sends no clicks, so the same page is not asked for twice while it loads.
    button->setEnabled(!loadingMore);
    QObject::connect(button, &QPushButton::clicked, parent, std::move(more));
    return button;
}

// What the rows show, in one text: equal texts draw the same rows.
QString signatureOf(const ChatGroupManagementListsState &state)
{
    // Whatever the cards draw from the state has to appear here; a field left out can change
    // without the screen following. Display names come from outside the state, and for them the
    // constructor empties m_drawn instead.
    QStringList fields;
    // One digit per flag: a list that is idle, has not failed and has another page gives "0010",
    // and "0011" once that page is loading.
    const auto flags = [&](bool loading, bool failed, bool hasMore, bool loadingMore) {
        fields.append(QStringLiteral("%1%2%3%4").arg(int(loading)).arg(int(failed)).arg(int(hasMore)).arg(int(loadingMore)));
    };
    const auto &applications = state.applications;
    flags(applications.loading, applications.failed, applications.hasMore, applications.loadingMore);
    for (const ChatGroupJoinApplication &item : applications.items)
        fields.append(QString::number(item.id) + u'|' + item.nickname + u'|' + item.applicationMessage + u'|'
            + item.requestSource);
    const auto &members = state.members;
    flags(members.loading, members.failed, members.hasMore, members.loadingMore);
    // The last two digits are muted and pending, so an action that starts or ends on a member
    // redraws the rows. Member 7, "Ann", an unmuted admin with a running action, ends in "|0|1".
    for (const ChatGroupMember &member : members.items)
        fields.append(QString::number(member.userId) + u'|' + member.nickname + u'|' + member.role + u'|' + member.status
            + u'|' + QString::number(member.isMuted()) + u'|' + QString::number(state.pendingMemberIds.contains(member.userId)));
    return fields.join(u'\n');
}

} // namespace

ChatGroupManagementSection::ChatGroupManagementSection(
    ChatGroupManagementListsViewModel *viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("chat_group_management_section"));
    // The section becomes the view model's owner and deletes it along with its other children.
    m_viewModel->setParent(this);
    // Models and delegates are made once and reused by each render; only the views on them are
    // replaced.
    m_memberModel = new ChatGroupMemberRowModel(this);
    m_memberDelegate = new ChatGroupMemberDelegate(this);
    m_applicationModel = new ChatGroupApplicationRowModel(this);
    m_applicationDelegate = new ChatGroupApplicationDelegate(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The reported state is not kept, because render() reads the current one when it runs.
    m_viewModel->subscribe(this, [this](const ChatGroupManagementListsState &) { scheduleRender(); });
    // A remark that changes renames the rows.
    UserDisplayNameContext::onNamesChanged(this, [this] {
        // The signature holds nicknames, not display names, so it would come out equal and the
        // render would be skipped. A real signature always contains the two flag lines and is
        // never empty, so clearing the old one forces a redraw.
        m_drawn.clear();
        scheduleRender();
    });
}

void ChatGroupManagementSection::scheduleRender()
{
    // Several changes before the loop runs again are drawn by a single render.
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    // Rows are replaced once control is back in the loop: a clicked button is never deleted under its handler.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rendering, so a change reported during render() queues another run and is
        // not lost.
        m_renderQueued = false;
        render();
    });
}

// Builds the new content completely, then swaps it for the old. The new content is a child of the
// section from the start, so it has an owner even before it enters the layout.
void ChatGroupManagementSection::render()
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    const ChatGroupManagementListsState &state = m_viewModel->state();
    // Rows are drawn anew only when what they show changed: an open member menu keeps its anchor.
    const QString drawn = signatureOf(state);
    if (m_content && drawn == m_drawn)
        return;
    m_drawn = drawn;
    // A card that shows only a message makes no list, so stale pointers must not remain. The old
    // views also live on until deleteLater() takes effect; with the pointers reset, eventFilter()
    // no longer treats their events as taps.
    m_memberList = nullptr;
    m_applicationList = nullptr;
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.cardGap);
    column->addWidget(chatGroupLabel(QStringLiteral("社群管理"), s.sectionLabel, content));
    column->addWidget(applicationsPanel(state));
    column->addWidget(membersPanel(state));
    if (m_content) {
        m_column->removeWidget(m_content);
        // Taking a widget out of the layout neither hides nor deletes it, and deleteLater() waits
        // for the event loop, so without hide() the old cards could still show over the new ones.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_column->addWidget(content);
}

// The first matching case decides: loading with nothing to show, then failure, then the rows. A
// reload with applications at hand keeps them on screen, while a failure replaces them with the
// retry line. The early returns make no list, so m_applicationList stays null.
QWidget *ChatGroupManagementSection::applicationsPanel(const ChatGroupManagementListsState &state)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *card = new ChatGroupCard(QStringLiteral("入群申请"));
    card->setObjectName(QStringLiteral("chat_group_applications_panel"));
    QVBoxLayout *column = card->column();
    const auto &list = state.applications;
    if (list.loading && list.items.isEmpty()) {
        column->addWidget(chatGroupLabel(QStringLiteral("加载中..."), s.mutedText, card));
        return card;
    }
    if (list.failed) {
        column->addWidget(inlineRetry(
            QStringLiteral("申请加载失败"), QStringLiteral("chat_group_applications_retry"),
            [this] { m_viewModel->retryApplications(); }, card));
        return card;
    }
    QList<ChatGroupApplicationRow> rows;
    rows.reserve(list.items.size());
    for (const ChatGroupJoinApplication &application : list.items) {
        // A message made only of blanks is passed on as empty; any other keeps its original text,
        // outer blanks included.
        const QString message = Text::trim(application.applicationMessage).isEmpty() ? QString()
                                                                                     : application.applicationMessage;
        rows.append({ application.id,
            UserDisplayNameContext::userName(
                this, application.nickname, UserDisplayNameArgs { .userId = application.userId }),
            application.isMemberInvite(), message });
    }
    // Set before the test for an empty list, so the last decided application also leaves the
    // model, which taps read their ids from.
    m_applicationModel->setRows(rows);
    if (list.items.isEmpty()) {
        column->addWidget(chatGroupLabel(QStringLiteral("暂无待审核申请"), s.mutedText, card));
    } else {
        m_applicationList
            = rowList(m_applicationModel, m_applicationDelegate, QStringLiteral("chat_group_application_rows"), card);
        column->addWidget(m_applicationList);
    }
    // Independent of the rows: an empty first page with more to come shows the empty text and this
    // button together.
    if (list.hasMore)
        column->addWidget(loadMoreButton(
                              list.loadingMore, QStringLiteral("chat_group_applications_more"),
                              [this] { fireAndForget(m_viewModel->loadMoreApplications()); }, card),
            0, Qt::AlignHCenter);
    return card;
}

// Decides between loading, failure and rows just as the applications card does, and leaves
// m_memberList null when there are no rows.
QWidget *ChatGroupManagementSection::membersPanel(const ChatGroupManagementListsState &state)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *card = new ChatGroupCard(QStringLiteral("成员管理"));
    card->setObjectName(QStringLiteral("chat_group_members_panel"));
    QVBoxLayout *column = card->column();
    const auto &list = state.members;
    if (list.loading && list.items.isEmpty()) {
        column->addWidget(chatGroupLabel(QStringLiteral("加载中..."), s.mutedText, card));
        return card;
    }
    if (list.failed) {
        column->addWidget(inlineRetry(
            QStringLiteral("成员加载失败"), QStringLiteral("chat_group_members_retry"),
            [this] { m_viewModel->retryMembers(); }, card));
        return card;
    }
    QList<ChatGroupMemberRow> rows;
    rows.reserve(list.items.size());
    for (const ChatGroupMember &listed : list.items) {
        // The row shows what shownMember() returns for the listed member, whereas the menu opened
        // from the row starts from the listed member itself.
        const ChatGroupMember member = m_viewModel->shownMember(listed);
        // Role and status are joined by a dot, and a muted member gets "禁言中" as a third part.
        QString subtitle = ChatGroupDetailRules::roleLabel(member.role) + QStringLiteral(" · ")
            + ChatGroupDetailRules::statusLabel(member.status);
        if (member.isMuted())
            subtitle += QStringLiteral(" · 禁言中");
        // The owner and pending flags travel with the row because cursor, tooltip and tap judge by
        // the row alone.
        rows.append({ member.userId,
            UserDisplayNameContext::userName(this, member.nickname, UserDisplayNameArgs { .userId = member.userId }),
            subtitle, member.role == u"owner", state.pendingMemberIds.contains(member.userId) });
    }
    m_memberModel->setRows(rows);
    if (list.items.isEmpty()) {
        column->addWidget(chatGroupLabel(QStringLiteral("暂无成员"), s.mutedText, card));
    } else {
        m_memberList = rowList(m_memberModel, m_memberDelegate, QStringLiteral("chat_group_member_rows"), card);
        column->addWidget(m_memberList);
    }
    if (list.hasMore)
        column->addWidget(loadMoreButton(
                              list.loadingMore, QStringLiteral("chat_group_members_more"),
                              [this] { fireAndForget(m_viewModel->loadMoreMembers()); }, card),
            0, Qt::AlignHCenter);
    return card;
}

// Serves both lists and tells them apart by viewport, the applications first. Mouse events are
// passed on after they are handled, so the views still get them; only the member list's tooltip
// events are consumed.
bool ChatGroupManagementSection::eventFilter(QObject *watched, QEvent *event)
{
    if (m_applicationList && watched == m_applicationList->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            tapApplicationRow(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = m_applicationList->indexAt(at);
            const QRect box = index.isValid() ? m_applicationList->visualRect(index) : QRect();
            // Both rectangles are derived from the row's box, which is why they mean nothing
            // without a valid index; the gap between and around the buttons keeps the arrow.
            const bool onButton = index.isValid()
                && (ChatGroupApplicationDelegate::rejectRect(box).contains(at)
                    || ChatGroupApplicationDelegate::approveRect(box).contains(at));
            m_applicationList->viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        return QWidget::eventFilter(watched, event);
    }
    if (!m_memberList || watched != m_memberList->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            tapMemberRow(mouse->position().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = m_memberList->indexAt(at);
        const QRect box = index.isValid() ? m_memberList->visualRect(index) : QRect();
        // Off the rows index.row() is -1, for which value() returns a default row; the isValid()
        // test below keeps that row from counting.
        const ChatGroupMemberRow row = m_memberModel->rows().value(index.row());
        // Mirrors the conditions of tapMemberRow(), so the hand appears just where a tap does
        // something. A change to one needs the same change in the other.
        const bool tappable = index.isValid()
            && ((row.userId >= 1 && ChatGroupMemberDelegate::avatarRect(box).contains(at))
                || (!row.owner && !row.pending && ChatGroupMemberDelegate::actionsRect(box).contains(at)));
        m_memberList->viewport()->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_memberList->indexAt(help->pos());
        const ChatGroupMemberRow row = m_memberModel->rows().value(index.row());
        // Pending is not tested, so the tooltip stays available while an action of the member
        // runs, although a tap is then ignored.
        if (index.isValid() && !row.owner
            && ChatGroupMemberDelegate::actionsRect(m_memberList->visualRect(index)).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), QStringLiteral("成员操作"), m_memberList->viewport());
            return true;
        }
        // Anywhere else on the list an open tooltip is closed, so it does not linger after the
        // pointer has left the button.
        QToolTip::hideText();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Null until rows are drawn and whenever the card shows only a message. A redraw replaces the
// view, so callers should ask again and not keep the pointer.
NuvoListView *ChatGroupManagementSection::memberList() const
{
    return m_memberList;
}

// Null under the same conditions as memberList(), but judged for the applications: the two lists
// come and go independently.
NuvoListView *ChatGroupManagementSection::applicationList() const
{
    return m_applicationList;
}

// The view takes ownership of neither model nor delegate, so both remain with the section when a
// redraw deletes the view.
NuvoListView *ChatGroupManagementSection::rowList(
    QAbstractItemModel *model, QAbstractItemDelegate *delegate, const QString &key, QWidget *parent)
{
    auto *view = new NuvoListView(parent);
    view->setObjectName(key);
    view->setFitsContent(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setItemDelegate(delegate);
    view->setModel(model);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // follow a hovering mouse.
    view->viewport()->setMouseTracking(true);
    // Item views receive their mouse events on the viewport, and its coordinates are the ones
    // indexAt() and visualRect() work in.
    view->viewport()->installEventFilter(this);
    return view;
}

// A tap on "拒绝" or "通过" of a painted application row decides it.
void ChatGroupManagementSection::tapApplicationRow(const QPoint &at)
{
    const QModelIndex index = m_applicationList->indexAt(at);
    // A tap in the space outside the rows has no index.
    if (!index.isValid())
        return;
    const QRect box = m_applicationList->visualRect(index);
    const bool reject = ChatGroupApplicationDelegate::rejectRect(box).contains(at);
    if (!reject && !ChatGroupApplicationDelegate::approveRect(box).contains(at))
        return;
    // The render is queued, so the rows can be older than the state. Looking the id up again sends
    // the application as it is now, and one that has already gone is silently skipped.
    const qint64 id = m_applicationModel->rows().value(index.row()).id;
    for (const ChatGroupJoinApplication &application : m_viewModel->state().applications.items) {
        if (application.id == id) {
            fireAndForget(m_viewModel->decideApplication(
                application, reject ? QStringLiteral("reject") : QStringLiteral("approve")));
            return;
        }
    }
}

// A tap on a painted member row: its avatar opens the member's public profile (members with an id), its action
// button the member's menu (not the owner's, and not while an action of the member runs).
void ChatGroupManagementSection::tapMemberRow(const QPoint &at)
{
    const QModelIndex index = m_memberList->indexAt(at);
    if (!index.isValid())
        return;
    const QRect box = m_memberList->visualRect(index);
    const ChatGroupMemberRow row = m_memberModel->rows().value(index.row());
    // The avatar is tested first and ends the tap either way, so a member with an id below 1 opens
    // nothing, not even the menu.
    if (ChatGroupMemberDelegate::avatarRect(box).contains(at)) {
        if (row.userId >= 1)
            fireAndForget(m_viewModel->openProfile(row.userId));
        return;
    }
    if (row.owner || row.pending || !ChatGroupMemberDelegate::actionsRect(box).contains(at))
        return;
    // The full member comes from the current state, as the row holds only what is painted; if the
    // id is no longer there, no menu opens.
    for (const ChatGroupMember &member : m_viewModel->state().members.items) {
        if (member.userId != row.userId)
            continue;
        openMenu(m_memberList->viewport(), ChatGroupMemberDelegate::actionsRect(box), member);
        return;
    }
}

// Offers what menuFor() allows for this member and the user's own role, then waits for the choice
// without blocking the event loop.
void ChatGroupManagementSection::openMenu(QWidget *within, const QRect &box, const ChatGroupMember &member)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    QList<AnchoredActionMenuEntry<QString>> entries;
    for (const ChatGroupMemberMenuEntry &entry :
        ChatGroupManagementListsViewModel::menuFor(member, m_viewModel->myRole())) {
        // Any entry other than "mute" and "remove" gets the person icon, so a new kind of entry
        // works without a change here.
        const NuvoIconShape icon = entry.value == u"mute" ? NuvoIconShape::Bell
            : entry.value == u"remove"                    ? NuvoIconShape::RemoveCircle
                                                          : NuvoIconShape::Person;
        entries.append({ entry.value, NuvoIcons::icon(icon, s.ink, s.iconSize), entry.label,
            QStringLiteral("group_member_action_") + entry.value });
    }
    const QPointer<ChatGroupManagementSection> self(this);
    const QPointer<QWidget> at(within);
    // The lambda captures nothing and takes everything as parameters, because these are copied
    // into the coroutine's frame. Captures would belong to the temporary lambda, which is gone at
    // the end of this statement while the menu is still open.
    fireAndForget([](QPointer<ChatGroupManagementSection> owner, QPointer<QWidget> list, QRect button,
                      QList<AnchoredActionMenuEntry<QString>> rows, ChatGroupMember chosenFor) -> QCoro::Task<void> {
        if (!owner || !list)
            co_return;
        // Read before the wait, so runMenuChoice() is given the session the menu was opened under
        // and not the one current when the choice is made.
        const SessionIdentity openedUnder = owner->m_viewModel->sessionIdentity();
        const std::optional<QString> chosen = co_await showAnchoredActionMenu<QString>(
            list, button, rows, QStringLiteral("group_member_actions_surface"));
        // The section may have been deleted while the menu was open, so the weak pointer is tested
        // again before it is used; closing the menu without a choice also ends here.
        if (!owner || !chosen)
            co_return;
        // The member as the list holds it now: a version that moved on meanwhile is the one to send.
        for (const ChatGroupMember &listed : owner->m_viewModel->state().members.items)
            if (listed.userId == chosenFor.userId)
                chosenFor = listed;
        // If the member is no longer listed, chosenFor is still the copy taken when the menu
        // opened, and the choice is run with that.
        co_await owner->m_viewModel->runMenuChoice(chosenFor, *chosen, openedUnder);
    }(self, at, box, entries, member));
}
