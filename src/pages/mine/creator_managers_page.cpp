/*
 * Lists creator manager delegations and turns taps on their painted buttons into view model calls.
 * The buttons are not widgets, so the page filters mouse releases on the list viewports, finds the
 * button under the pointer and starts trigger() for it. trigger() asks first where an action ends
 * a delegation, then calls the view model, whose state returns through the subscription as a busy
 * flag and toasts. The page may go or the session may change while a dialog is open, so confirm()
 * and openInvite() check both before anything is sent.
 */
#include "pages/mine/creator_managers_page.h"

#include "api/im/friend_candidate.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/creator_manager_delegate.h"
#include "components/mine/mine_confirm_dialog.h"
#include "components/mine/mine_detail_scaffold.h"
#include "pages/mine/manager_invite_sheet.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_list_model.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/mine/creator_managers_view_model.h"

#include <QMouseEvent>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

CreatorManagersPage::CreatorManagersPage(ProviderContainer &container,
    std::unique_ptr<CreatorManagersViewModel> viewModel, QPointer<PageNavigation> navigation, bool managedOnly,
    QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
    , m_delegate(std::make_unique<CreatorManagerDelegate>())
{
    setObjectName(managedOnly ? QStringLiteral("community-management-page") : QStringLiteral("creator-managers-page"));
    QWidget *body = nullptr;
    if (managedOnly) {
        body = new NuvoSecondaryTabView({ QStringLiteral("管理中"), QStringLiteral("待接受") },
            [this](int index) { return buildList(index); });
    } else {
        body = buildList(0);
    }
    MineDetailScaffoldOptions frame;
    frame.title = managedOnly ? QStringLiteral("社区管理") : QStringLiteral("设置管理员");
    frame.body = body;
    // Reads back the object name set at the top of the constructor, so that has to come first.
    frame.key = objectName();
    auto *scaffold = MineDetailScaffold::on(this, std::move(frame));
    scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });
    m_viewModel->subscribe(this, [this](const CreatorManagersState &state) {
        // One delegate paints the rows of both tabs, so a new busy value becomes visible only once
        // the viewports are told to repaint.
        m_delegate->setBusy(state.busy);
        for (NuvoPagedListBase *list : std::as_const(m_lists)) {
            if (list && list->listView())
                list->listView()->viewport()->update();
        }
        // The serial tells a new toast from a state that is published again for another reason, so
        // one message is not shown twice.
        if (state.toastSerial != m_shownToast) {
            m_shownToast = state.toastSerial;
            if (!state.toast.isEmpty())
                NuvoToast::show(this, state.toast);
        }
    });
}

CreatorManagersPage::~CreatorManagersPage() = default;

QWidget *CreatorManagersPage::buildList(int tab)
{
    NuvoPagedListOptions<CreatorManagerRow> options;
    options.store = m_viewModel->store(tab);
    options.itemDelegate = m_delegate.get();
    auto *list = new NuvoPagedList<CreatorManagerRow>(std::move(options));
    list->setObjectName(QStringLiteral("creator-managers-list-%1").arg(tab));
    list->listView()->viewport()->installEventFilter(this);
    // Makes room for the tab whatever the build order: tab 1 first gives two slots with slot 0
    // null, which is why the loops over m_lists test for null.
    if (m_lists.size() <= tab)
        m_lists.resize(tab + 1);
    m_lists[tab] = list;
    return list;
}

bool CreatorManagersPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (NuvoPagedListBase *list : std::as_const(m_lists)) {
            if (!list || watched != list->listView()->viewport())
                continue;
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = list->listView()->indexAt(at);
            const CreatorManagerRow *row = PagedListModel::itemOf<CreatorManagerRow>(index);
            if (!row)
                break;
            // The hit areas come from the delegate for the row's current rectangle, so they have
            // to match what it paints. trigger() takes the row by value and does not depend on
            // this pointer once it is suspended.
            for (const auto &[action, rect] : CreatorManagerDelegate::buttons(*row, list->listView()->visualRect(index))) {
                if (rect.contains(at)) {
                    fireAndForget(trigger(action, *row));
                    // Consumes the release, so the list view does not handle it as well.
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes the session identity now and returns a check to run after a wait. The page pointer is
// tested first, so the container is not read through this check once the page is gone. After that
// no session may be ending, and the identity must equal the one taken: a switch to another account
// while a dialog is open makes the check false.
std::function<bool()> CreatorManagersPage::currencyCheck() const
{
    const QPointer<const CreatorManagersPage> self(this);
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    ProviderContainer *container = &m_container;
    return [self, identity, container] {
        return self && !container->read(sessionTerminationBarrierProvider)
            && container->read(sessionIdentityProvider) == identity;
    };
}

QCoro::Task<bool> CreatorManagersPage::confirm(QString title, QString message, QString confirmLabel)
{
    const std::function<bool()> current = currencyCheck();
    // Worked out before title is moved into the call below. The invitation is recognised by its
    // exact title, so the wording here and in openInvite() must change together.
    const bool destructive = title != QStringLiteral("邀请管理员");
    auto asking = showMineConfirmDialog(this, std::move(confirmLabel), std::move(message), std::move(title), destructive);
    const bool confirmed = co_await std::move(asking);
    co_return confirmed && current();
}

QCoro::Task<void> CreatorManagersPage::trigger(CreatorManagerAction action, CreatorManagerRow row)
{
    const QPointer<CreatorManagersPage> self(this);
    // A change already under way blocks every action, since this test comes before the switch.
    if (m_viewModel->state().busy)
        co_return;
    const CreatorManagerDelegation delegation = row.delegation;
    switch (action) {
    case CreatorManagerAction::Invite:
        if (row.inviteEnabled)
            co_await openInvite();
        co_return;
    case CreatorManagerAction::Accept:
    case CreatorManagerAction::Decline: {
        const QString decision
            = action == CreatorManagerAction::Accept ? QStringLiteral("accept") : QStringLiteral("decline");
        (void)co_await m_viewModel->decide(delegation, decision);
    }
        co_return;
    case CreatorManagerAction::Withdraw:
    case CreatorManagerAction::Remove: {
        const bool withdraw = action == CreatorManagerAction::Withdraw;
        auto asking = confirm(withdraw ? QStringLiteral("撤回邀请") : QStringLiteral("移除管理员"),
            withdraw ? QStringLiteral("撤回后，对方将无法接受此邀请。")
                     : QStringLiteral("移除后，对方将立即失去你的创作者管理权限。"),
            QStringLiteral("确认"));
        // self is tested before the view model is reached, because the page owns it and may be
        // gone once the dialog closes.
        if (co_await std::move(asking) && self)
            (void)co_await self->m_viewModel->revoke(delegation);
        co_return;
    }
    case CreatorManagerAction::Exit: {
        auto asking = confirm(QStringLiteral("确认退出管理？"),
            QStringLiteral("退出后，你将失去「") + delegation.creatorName
                + QStringLiteral("」名下全部社区的管理员权限，无法再管理这些社区的帖子和评论。\n\n"
                                 "已提交平台的处理记录不会撤销。退出仅取消管理身份，不会删除你的帖子或评论。"),
            QStringLiteral("确认退出"));
        if (co_await std::move(asking) && self)
            (void)co_await self->m_viewModel->exit(delegation);
        co_return;
    }
    case CreatorManagerAction::ContentManagement: {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("creator_id"), QString::number(delegation.creatorId));
        // QUrlQuery expects values that are already percent-encoded. A literal % in a name thus
        // travels as %25 instead of being read as the start of an escape.
        query.addQueryItem(QStringLiteral("creator_name"),
            QString::fromLatin1(QUrl::toPercentEncoding(delegation.creatorName)));
        RouteNavigator *navigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
        co_await GuardedNavigation::pushGuarded(
            navigator, QStringLiteral("/mine/creator-content-management?") + query.toString(QUrl::FullyEncoded));
        co_return;
    }
    }
}

QCoro::Task<void> CreatorManagersPage::openInvite()
{
    const QPointer<CreatorManagersPage> self(this);
    const std::function<bool()> current = currencyCheck();
    auto picking = ManagerInviteSheet::pick(this, m_container, current);
    const std::optional<FriendCandidate> candidate = co_await std::move(picking);
    // Covers both a sheet closed without a choice and a session that changed while it was open.
    // The confirmation below then takes a fresh check of its own.
    if (!self || !candidate || !current())
        co_return;
    auto asking = confirm(QStringLiteral("邀请管理员"),
        QStringLiteral("邀请 ") + candidate->nickname + QStringLiteral("（") + candidate->platformId()
            + QStringLiteral("）协助编辑主页及治理自建社区帖子、评论？对方接受后生效。"),
        QStringLiteral("确认"));
    if (co_await std::move(asking) && self)
        (void)co_await self->m_viewModel->invite(*candidate);
}
