/*
 * Shows the blocked accounts in a paged list and lets the user remove one or open the page that
 * adds one. The rows are painted by a delegate over the view model's store, so the remove button
 * isn't a widget; eventFilter() finds it by comparing the release position with the delegate's
 * rectangle. A hit starts unblock(), which asks before it calls the view model. The add button
 * pushes its page and reloads the list only if that page returns true.
 */
#include "pages/mine/blocked_users_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/blocked_user_delegate.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_confirm_dialog.h"
#include "components/mine/mine_detail_scaffold.h"
#include "constants/theme/nuvo_css.h"
#include "stores/paging/paged_list_model.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/mine/blocked_users_view_model.h"

#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the list over the view model's store and puts the add button into the scaffold's action
// slot.
BlockedUsersPage::BlockedUsersPage(
    std::unique_ptr<BlockedUsersViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
    , m_delegate(std::make_unique<BlockedUserDelegate>())
{
    const MineStyle &style = MineStyle::standard();
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *caption = new NuvoLabel(QStringLiteral("已屏蔽的用户"));
    caption->setObjectName(QStringLiteral("blocked-users-section-title"));
    caption->setFont(style.account.sectionLabel.font);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    caption->setContentsMargins(style.account.rowInset, 0, style.account.rowInset, 0);
    caption->setFixedHeight(style.account.sectionLabelHeight);
    layout->addWidget(caption);
    NuvoPagedListOptions<MineBlockedUser> options;
    options.store = m_viewModel->store();
    // Passed as a raw pointer; the page keeps ownership through m_delegate.
    options.itemDelegate = m_delegate.get();
    options.emptyLabel = QStringLiteral("暂无黑名单用户");
    auto *list = new NuvoPagedList<MineBlockedUser>(std::move(options));
    list->setObjectName(QStringLiteral("blocked-users-scroll-view"));
    // Set before the event filter is installed, because eventFilter() dereferences m_list for the
    // mouse releases it sees.
    m_list = list;
    layout->addWidget(list, 1);
    // A scroll area receives its mouse events on the viewport, so a filter on the list view itself
    // would miss them.
    list->listView()->viewport()->installEventFilter(this);

    auto *add = new QToolButton;
    add->setObjectName(QStringLiteral("blocked-users-add-button"));
    add->setToolTip(QStringLiteral("添加黑名单"));
    add->setAutoRaise(true);
    add->setIcon(NuvoIcons::icon(NuvoIconShape::Plus, style.ink, style.account.iconSize));
    connect(add, &QToolButton::clicked, this, [this] { fireAndForget(openAddBlockedUser()); });
    MineDetailScaffoldOptions frame;
    frame.title = QStringLiteral("黑名单管理");
    frame.body = body;
    frame.action = add;
    frame.key = QStringLiteral("blocked-users-page");
    auto *scaffold = MineDetailScaffold::on(this, std::move(frame));
    scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });
    // Only toasts are handled here, once per serial, since the rows reach the list through the
    // store.
    m_viewModel->subscribe(this, [this](const BlockedUsersState &state) {
        if (state.toastSerial != m_shownToast) {
            m_shownToast = state.toastSerial;
            NuvoToast::show(this, state.toast);
        }
    });
}

BlockedUsersPage::~BlockedUsersPage() = default;

// Turns a release on the painted remove button into an unblock request and leaves other events to
// the base class.
bool BlockedUsersPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == m_list->listView()->viewport()) {
        // The position is relative to the viewport, the same coordinates that indexAt() and
        // visualRect() use, so no mapping is needed.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = m_list->listView()->indexAt(at);
        // Null when the release is not on a user's row, for example below the last one, hence the
        // test before use.
        const MineBlockedUser *user = PagedListModel::itemOf<MineBlockedUser>(index);
        if (user && BlockedUserDelegate::removeButtonRect(m_list->listView()->visualRect(index)).contains(at)) {
            fireAndForget(unblock(*user));
            // Consumes the release, so the view doesn't also treat it as a click on the row.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The user is taken by value because the list may change or reload while the dialog is open.
QCoro::Task<void> BlockedUsersPage::unblock(MineBlockedUser user)
{
    const QPointer<BlockedUsersPage> self(this);
    auto asking = showMineConfirmDialog(this, QStringLiteral("确认移除"), BlockedUsersViewModel::unblockMessage(user.nickname),
        QStringLiteral("移除黑名单？"));
    const bool confirmed = co_await std::move(asking);
    // Stops if the page is gone or the user declined. The result of the request that follows is
    // deliberately dropped.
    if (!self || !confirmed)
        co_return;
    (void)co_await self->m_viewModel->unblock(user);
}

// Waits for the add page to close, then refreshes the list if needed.
QCoro::Task<void> BlockedUsersPage::openAddBlockedUser()
{
    const QPointer<BlockedUsersPage> self(this);
    auto pushing = GuardedNavigation::pushGuarded(
        m_navigation ? m_navigation->navigatorOf(this) : nullptr, QStringLiteral("/mine/security/blocked-users/add"));
    const QVariant added = co_await std::move(pushing);
    // Leaving without adding gives an invalid QVariant, which converts to false and saves a
    // needless reload.
    if (self && added.toBool())
        co_await self->m_viewModel->reload();
}
