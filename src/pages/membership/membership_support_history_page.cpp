/*
 * Shows the support requests of the current controller as a list between two sections of rebuilt
 * widgets. The holder supplies the controller and calls for a render when it changes, and the
 * paged list's own change signal does the same. The model lasts as long as its list does, while
 * the sections above and below are replaced on each render.
 */
#include "pages/membership/membership_support_history_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_list_view.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_support_views.h"
#include "constants/routes/app_routes.h"
#include "pages/membership/membership_support_scaffold.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/membership/membership_support_history_state.h"

#include <QPushButton>
#include <QVBoxLayout>

MembershipSupportHistoryPage::MembershipSupportHistoryPage(
    ControllerSource source, ProviderSubscription keepAlive, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_keepAlive(std::move(keepAlive))
    , m_router(std::move(router))
    , m_holder(this, std::move(source))
{
    setObjectName(QStringLiteral("membership-support-history-page"));
    m_top = new MembershipSupportSections;
    m_bottom = new MembershipSupportSections;
    m_delegate = new MembershipSupportRequestDelegate(this);
    connect(m_delegate, &MembershipSupportRequestDelegate::openRequested, this, &MembershipSupportHistoryPage::open);
    m_view = new NuvoListView;
    m_view->setObjectName(QStringLiteral("membership-support-history-list"));
    m_view->setFitsContent(true);
    m_view->setItemDelegate(m_delegate);
    // Read once, so the title keeps the form it had at construction; later renders don't touch it.
    const bool forOrder = controller()->state().orderId.has_value();
    m_scaffold = membershipSupportScaffold(
        forOrder ? QStringLiteral("本单支持记录") : QStringLiteral("我的购买支持"), { m_top, m_view, m_bottom }, m_router,
        [this]() -> QCoro::Task<void> { return controller()->refresh(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // Comes last because render() uses the sections, the view and the delegate set up above.
    m_holder.follow([this] { render(); });
}

MembershipSupportHistoryPage::~MembershipSupportHistoryPage()
{
    // The list is shared and may outlive the page. Cutting the connection first keeps a change
    // during teardown from calling render() on members already destroyed.
    disconnect(m_listConnection);
}

void MembershipSupportHistoryPage::render()
{
    // The rows of the controller followed now (a new account's controller has a list of its own).
    const std::shared_ptr<PagedStore> list = controller()->list();
    // The model is rebuilt only for a different list. Doing so on each change would reset the view
    // and lose its place.
    if (!m_model || &m_model->store() != list.get()) {
        delete m_model;
        m_model = new PagedListModel(list, false, this);
        m_model->setItemData(&MembershipSupportRequestDelegate::itemData);
        m_view->setModel(m_model);
        // Drops the previous list's connection before the new one is stored, so a replaced list
        // can no longer trigger renders.
        disconnect(m_listConnection);
        m_listConnection = connect(list.get(), &PagedStore::changed, this, &MembershipSupportHistoryPage::render);
    }
    const MembershipSupportHistoryView &state = controller()->state();
    const std::weak_ptr<MembershipSupportHistoryState> weak = m_holder.get();
    const std::function<void()> refresh = m_holder.refresher();
    QList<QWidget *> top;
    if (state.loading || state.errorMessage)
        top.append(new MembershipReadFeedback(state.loading, state.errorMessage, refresh));
    const bool empty = list->count() == 0;
    // An empty list counts as having no records only after a read that ended without error. With
    // zero rows and an error, the feedback above stands alone.
    if (!state.loading && !state.errorMessage && empty) {
        top.append(new MembershipNotice(QStringLiteral("暂无支持记录"),
            QStringLiteral("此处仅展示当前账号已受理的问题。本地草稿不会出现在支持记录中。")));
    }
    m_top->replace(top);
    m_view->setVisible(!empty);

    QList<QWidget *> bottom;
    // The button stays visible but disabled while a page is loading, which prevents a second
    // request by click. Its handler holds the controller weakly and does nothing once that is
    // gone.
    if (state.hasMore) {
        bottom.append(membershipSupportButton(QStringLiteral("加载更多支持记录"), !state.loadingMore,
            QStringLiteral("membership-support-history-more"), [weak] {
                if (const auto controller = weak.lock())
                    fireAndForget(controller->loadMore());
            }));
    }
    // Offered in every state, also for an empty list, and disabled while a read is running.
    bottom.append(membershipSupportButton(
        QStringLiteral("刷新支持记录"), !state.loading, QStringLiteral("membership-support-history-refresh"), refresh));
    m_bottom->replace(bottom);
}

void MembershipSupportHistoryPage::open(const QString &requestId)
{
    membershipSupportOpen(m_router, this, AppRoutes::membershipSupportRequestPath(requestId));
}
