/*
 * Lets the user tick members of one group and hands the new selection back as the result of the
 * route. The view model owns the candidates and the selection; the page asks it for them while
 * rows are painted and sends clicks to its toggle. The constructor builds the fixed parts and ends
 * in rebuildList, which makes a list over the current candidate store and then calls render for
 * the count and a repaint. A change of candidates runs rebuildList again, while a change of state
 * or of display names needs just render.
 */
#include "pages/messages/managed_group_member_picker_page.h"

#include "async/fire_and_forget.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_centred_column.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/group_friend_search_box.h"
#include "components/messages/group_invitee_picker_style.h"
#include "components/messages/managed_group_member_delegate.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_css.h"
#include "models/chat/chat_group_member.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/messages/managed_group_member_picker_view_model.h"

#include <QBoxLayout>
#include <QLabel>
#include <QShortcut>

ManagedGroupMemberPickerPage::ManagedGroupMemberPickerPage(
    ManagedGroupMemberPickerViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_router(std::move(router))
{
    setObjectName(QStringLiteral("managed_group_member_picker_page"));
    // The page takes ownership here, so the view model is destroyed with it and m_viewModel stays
    // valid for the callbacks below.
    m_viewModel->setParent(this);
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    // A plain child widget does not paint its Window colour unless this is on, so the palette
    // change below would not show without it.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, style.pageBackground);
    setPalette(palette);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new NuvoSecondaryAppBar(m_viewModel->args().group.name);
    bar->setLeadingTooltip(QStringLiteral("返回"));
    connect(bar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        // The router pops its own current page, so the press counts just while that is this one. A
        // late press during a page change is dropped instead of closing another page.
        if (m_router && m_router->currentPage() == this)
            m_router->pop();
    });
    // The zero is a start value: the constructor ends in rebuildList, whose render writes the real
    // count.
    m_done = new NuvoAppBarTextAction(QStringLiteral("完成(0)"));
    m_done->setObjectName(QStringLiteral("managed_group_member_done"));
    connect(m_done, &QPushButton::clicked, this, &ManagedGroupMemberPickerPage::finish);
    bar->addAction(m_done);
    outer->addWidget(bar);

    // Centred, and no wider than the other picker screens, on a wide window.
    auto *body = new QWidget;
    QWidget *frame = nuvoCentredColumn(body, style.contentMaxWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(style.pageInset, style.pageInset, style.pageInset, 0);
    column->setSpacing(style.gap);
    m_search = new GroupFriendSearchBox(
        QStringLiteral("managed_group_member_search_box"), body, QStringLiteral("搜索群成员"));
    connect(m_search, &GroupFriendSearchBox::searchRequested, m_viewModel, &ManagedGroupMemberPickerViewModel::search);
    column->addWidget(m_search);
    auto *hint = new NuvoLabel(QStringLiteral("同一用户只能选择一次；完成建群后所选成员将直接入群"), body);
    hint->setObjectName(QStringLiteral("managed_group_member_hint"));
    hint->setFont(style.note.font);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.note.color)));
    hint->setWordWrap(true);
    column->addWidget(hint);
    // An empty slot with all the spare height; rebuildList puts each new list into it, so the
    // widgets above stay untouched.
    m_listHolder = new QVBoxLayout;
    m_listHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_listHolder, 1);
    outer->addWidget(frame, 1);
    // F5 is the desktop's pull-to-refresh.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (m_list)
            fireAndForget(m_list->refresh());
    });

    // Made before the first rebuildList, which hands it to the list and binds it. As a child of
    // the page it outlives each list that is replaced.
    m_delegate = new ManagedGroupMemberDelegate(this);
    // The sink is held by the view model, so it checks a guarded pointer and drops a message that
    // comes after the page has gone.
    const QPointer<ManagedGroupMemberPickerPage> alive(this);
    m_viewModel->setToastSink([alive](QString message) {
        if (alive)
            NuvoToast::show(alive, message);
    });
    connect(m_viewModel, &ManagedGroupMemberPickerViewModel::candidatesChanged, this,
        &ManagedGroupMemberPickerPage::rebuildList);
    m_viewModel->subscribe(this, [this](const ManagedGroupMemberPickerState &) { render(); });
    UserDisplayNameContext::onNamesChanged(this, [this] { render(); });
    rebuildList();
}

void ManagedGroupMemberPickerPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    const QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/chat-groups/:chat_group_id/member-picker"),
        [owner, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> id = state.integerId(QStringLiteral("chat_group_id"));
            // The page can't be built from the path alone. Without the picker arguments in extra,
            // such as when the location is opened directly, the route yields no page.
            if (!id || !state.extra.canConvert<ManagedGroupMemberPickerArgs>())
                return nullptr;
            ManagedGroupMemberPickerArgs args = state.extra.value<ManagedGroupMemberPickerArgs>();
            // The path and the arguments must name the same group: path id 7 with arguments for
            // group 9 gives no page.
            if (args.group.id != *id)
                return nullptr;
            return new ManagedGroupMemberPickerPage(
                new ManagedGroupMemberPickerViewModel(*providers, std::move(args)), owner);
        });
}

int ManagedGroupMemberPickerPage::rowOf(qint64 userId) const
{
    // Without a list or its model no row can show the member, which gives the same -1 as an
    // unknown user.
    if (!m_list || !m_list->model())
        return -1;
    // The store finds items by the decimal text of the user id, so user 42 is looked up as "42".
    // The item's position is then mapped to a model row, because the model also has status rows.
    const qsizetype item = m_list->store().indexOfKey(QString::number(userId));
    return item < 0 ? -1 : m_list->model()->rowOfItem(item);
}

void ManagedGroupMemberPickerPage::rebuildList()
{
    if (m_list) {
        // Deletion waits for the event loop, so a list that is still handling an event isn't
        // destroyed under it. Until then it would stay on screen beside its successor, hence the
        // hide, and the null pointer keeps render and rowOf off it.
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
    }
    NuvoPagedListOptions<ChatGroupMember> options;
    options.store = m_viewModel->candidates();
    options.emptyLabel = QStringLiteral("没有可邀请的 active 群成员");
    options.itemDelegate = m_delegate;
    const QPointer<ManagedGroupMemberPickerPage> self(this);
    // Asked for each role as a row is drawn, so a tick or a new display name needs a repaint and
    // no change to the model. The guard covers a read that comes while the page is being
    // destroyed.
    options.itemData = [self](const ChatGroupMember &member, int role) -> QVariant {
        if (!self)
            return {};
        switch (role) {
        case ManagedGroupMemberDelegate::NameRole:
        case Qt::DisplayRole:
            return UserDisplayNameContext::userName(
                self.data(), member.nickname, UserDisplayNameArgs { .userId = member.userId });
        case ManagedGroupMemberDelegate::SubtitleRole:
            return self->m_viewModel->sourceLabel(member);
        case ManagedGroupMemberDelegate::CheckedRole:
            return self->m_viewModel->isSelected(member.userId);
        case ManagedGroupMemberDelegate::AvatarUrlRole:
            return member.avatarUrl;
        default:
            return {};
        }
    };
    auto *list = new NuvoPagedList<ChatGroupMember>(std::move(options));
    list->setObjectName(QStringLiteral("managed_group_member_list"));
    m_list = list;
    if (PagedListModel *model = list->model()) {
        model->setStatusText(PagedListModel::RowKind::LoadFailed,
            ManagedGroupMemberPickerViewModel::kLoadFailedText + QStringLiteral("，点击重试"));
        model->setStatusText(
            PagedListModel::RowKind::LoadMoreFailed, ManagedGroupMemberPickerViewModel::kMoreFailedText);
        model->setStatusText(PagedListModel::RowKind::LoadMore, QStringLiteral("加载更多成员"));
        model->setStatusText(PagedListModel::RowKind::NoMore, QStringLiteral("已加载全部 active 成员"));
    }
    if (list->listView()) {
        list->listView()->setObjectName(QStringLiteral("managed_group_member_rows"));
        m_delegate->bind(ImageLoaderScope::loaderFor(this), list->listView()->viewport());
    }
    // The handler uses the list it was connected to and not m_list, so a row number is looked up
    // in the list that reported it.
    connect(list, &NuvoPagedListBase::itemClicked, this, [this, list](qsizetype row) {
        if (const ChatGroupMember *member = list->itemAt(row))
            m_viewModel->toggle(*member);
    });
    m_listHolder->addWidget(list);
    // Brings the count up to date as well, since the selection may differ once the candidates have
    // changed.
    render();
}

void ManagedGroupMemberPickerPage::render()
{
    // The count is the size of the whole selection, not of the rows on screen: three picked
    // members read "完成(3)" even when a search shows none of them.
    m_done->setText(QStringLiteral("完成(%1)").arg(m_viewModel->state().selected.size()));
    // The rows read the selection and the names as they paint.
    if (m_list && m_list->listView())
        m_list->listView()->viewport()->update();
}

void ManagedGroupMemberPickerPage::finish()
{
    // A click can arrive when the page is no longer on top, and a pop would then deliver this
    // result for another page. In that case nothing is popped and the selection stays as it is.
    if (!m_viewModel->isCurrent() || !m_router || m_router->currentPage() != this)
        return;
    m_router->pop(QVariant::fromValue(m_viewModel->result()));
}
