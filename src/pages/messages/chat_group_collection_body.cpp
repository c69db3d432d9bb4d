/*
 * Shows one view model's chat groups in a paged view whose rows are drawn by a single tile widget.
 * The tile asks back for the content of a row, so refreshed summaries, remarks, display names and
 * join progress reach the screen by refiltering the current view. A changed account, by contrast,
 * throws the view away and builds another on the view model's current collection. Search text and
 * refresh generation are kept here, since a rebuilt view needs both again.
 */
#include "pages/messages/chat_group_collection_body.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/message_timeline_images.h"
#include "components/mine/mine_chat_group_tile.h"
#include "constants/routes/app_routes.h"
#include "platform/images/image_loader_provider.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/groups/group_override_providers.h"
#include "stores/messages/user_display_name_context.h"
#include "stores/paging/paged_collection.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"

#include <QVBoxLayout>

namespace {

// Takes the failure of a join or a push and drops it, so nothing is shown from here; messages for
// the user arrive through the notice signal.
void chatGroupBodyIgnore(std::exception_ptr) {}

} // namespace

ChatGroupCollectionBody::ChatGroupCollectionBody(ProviderContainer &container, PageNavigation *navigation,
    Options options, ChatGroupCollectionViewModel *holder, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
    , m_options(std::move(options))
    , m_viewModel(holder)
{
    setObjectName(QStringLiteral("chat-group-collection-") + ChatGroupCollectionViewModel::scopeName(m_options.scope));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ownership passes to the body. Qt deletes children in the order they were added, so the view
    // model goes before the tile, and the tile's callbacks need guarded pointers for that reason.
    m_viewModel->setParent(this);
    m_images = new MessageTimelineImages(this);
    m_images->setLoader(container.read(imageLoaderProvider).get());

    const QPointer<ChatGroupCollectionViewModel> viewModel(m_viewModel);
    m_tile = new MineChatGroupTile(
        [viewModel](const QVariant &item) -> std::optional<MineChatGroupTileContent> {
            // An item that is no ChatGroupSummary gives no content instead of a default-built
            // group.
            if (!viewModel || item.metaType() != QMetaType::fromType<ChatGroupSummary>())
                return std::nullopt;
            const ChatGroupSummary shown = viewModel->shown(item.value<ChatGroupSummary>());
            return MineChatGroupTileContent { shown, viewModel->remarkOf(shown), viewModel->recommended() };
        },
        m_images, this);
    const QPointer<ChatGroupCollectionBody> self(this);
    m_tile->setNameSource([self](const ChatGroupAvatarMember &member) {
        if (!self)
            return member.nickname;
        UserDisplayNameArgs person;
        person.userId = member.userId;
        return UserDisplayNameContext::namesFor(self).resolve(member.nickname, person);
    });
    connect(m_tile, &MineChatGroupTile::rowClicked, this, &ChatGroupCollectionBody::openGroup);
    connect(m_tile, &MineChatGroupTile::joinClicked, this, [this](qint64 groupId) {
        if (m_viewModel->recommended())
            fireAndForget(m_viewModel->join(groupId), chatGroupBodyIgnore);
    });
    connect(m_viewModel, &ChatGroupCollectionViewModel::joiningChanged, this, [this] {
        m_tile->setBusy(m_viewModel->joining());
        if (m_view)
            m_view->refilter();
    });
    connect(m_viewModel, &ChatGroupCollectionViewModel::notice, this, [this](const QString &message, bool success) {
        NuvoToast::show(this, message, success ? NuvoToastType::Success : NuvoToastType::Error);
    });
    // A loaded picture changes pixels and no row data, so a repaint is enough here.
    connect(m_images, &MessageTimelineImages::pictureReady, this, [this] {
        if (m_view)
            m_view->update();
    });

    // Rows show the refreshed summaries and the remarks as they change, without a reload.
    const auto repaint = [self] {
        if (self && self->m_view)
            self->m_view->refilter();
    };
    m_container.listen(this, chatGroupMembershipProfileRefreshesProvider,
        [repaint](const QHash<QString, ChatGroupSummary> &) { repaint(); });
    m_container.listen(this, chatGroupConversationRemarksProvider,
        [repaint](const QHash<QString, QString> &) { repaint(); });
    // Rebuilds on a true result from the view model; a false one leaves the current view, with its
    // loaded rows, in place.
    m_container.listen(this, sessionIdentityProvider, [self](const SessionIdentity &) {
        if (self && self->m_viewModel->syncSessionIdentity())
            self->rebuildView();
    });
    UserDisplayNameContext::onNamesChanged(this, repaint);
    // Has to come last: the view takes the tile, and look() reads the view model and the options.
    // The callbacks above test m_view because it is null until here.
    rebuildView();
}

ChatGroupCollectionBody::~ChatGroupCollectionBody() = default;

// The filter is made from the query held at this moment, so a new query takes effect through a new
// look.
PagedCollectionLook ChatGroupCollectionBody::look() const
{
    PagedCollectionLook look;
    look.icon = m_options.icon;
    look.emptyTitle = m_options.emptyTitle;
    look.emptyMessage = m_viewModel->recommended() ? QStringLiteral("更多社群正在准备中。")
                                                   : QStringLiteral("加入社群后，可以在这里快速回到聊天入口。");
    look.filteredEmptyTitle = QStringLiteral("没有找到匹配的社群");
    look.filteredEmptyMessage = QStringLiteral("仅搜索当前已加载的社群。");
    look.filter = m_viewModel->filterFor(m_query);
    look.flatRows = true;
    look.edgeDividers = true;
    look.background = m_options.background;
    look.showListStatus = false;
    return look;
}

void ChatGroupCollectionBody::rebuildView()
{
    // A new account or list: a fresh collection that loads from scratch in a fresh view.
    delete m_view;
    const std::shared_ptr<PagedCollection> collection = m_viewModel->collection();
    m_view = new PagedCollectionView(collection, look(), m_tile, this);
    layout()->addWidget(m_view);
    // Hands the fresh collection the last generation received, which it has not seen. Before the
    // first setRefreshGeneration call there is none to pass on.
    if (m_generation)
        collection->setRefreshGeneration(*m_generation, m_background);
}

void ChatGroupCollectionBody::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    if (m_view)
        m_view->setLook(look());
}

// Stored as well as forwarded, so that rebuildView can repeat it for the next collection.
void ChatGroupCollectionBody::setRefreshGeneration(qint64 generation, bool background)
{
    m_generation = generation;
    m_background = background;
    if (m_view)
        m_view->collection().setRefreshGeneration(generation, background);
}

void ChatGroupCollectionBody::openGroup(qint64 groupId)
{
    if (!m_navigation)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(QPointer<RouteNavigator>(m_navigation->navigatorOf(this)),
                      AppRoutes::chatGroupDetailPath(groupId)),
        chatGroupBodyIgnore);
}
