/*
 * Lets an owner or admin tick group members and remove them, with the view model holding all state
 * and this code only drawing it. The constructor makes the fixed widgets once, then sets the
 * confirmation hook and the subscription, and starts the view model last. A reported state reaches
 * render(), which shows either one centred message or the column, and asks the list to rebuild.
 * buildList() then makes new list content from the state as it is at that moment, reusing one row
 * model and one delegate that live as long as the page. The removing and current flags of that
 * state decide together whether the page may be left.
 */
#include "pages/messages/chat_group_management_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/messages/chat_group_screen_style.h"
#include "components/messages/chat_group_screen_views.h"
#include "components/messages/managed_group_member_delegate.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/chat_group_management_view_model.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

// While a removal runs the back keys are taken here, before the router sees them.
class ManagementBackKeyBlocker final : public QObject {
public:
    // Asked anew at each key press, so the answer follows the present state; an empty function
    // blocks nothing.
    std::function<bool()> blocked;

protected:
    // Returning true ends the key press here, so it does not travel on to the parent widgets.
    // Other events and other keys take the normal path.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && blocked && blocked()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The modifier is tested as a bit, so Ctrl+Alt+Left is caught as well as Alt+Left,
            // while Left alone passes and still moves a text cursor.
            if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back
                || (key->key() == Qt::Key_Left && key->modifiers() & Qt::AltModifier))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Suspends until the dialog is answered. Both parameters are taken by value because they live in
// the coroutine's frame; references could dangle once the caller has moved on.
QCoro::Task<bool> confirmManagementRemoval(QPointer<QWidget> page, QString text)
{
    if (!page)
        co_return false;
    auto *dialog = new NuvoAlertDialog(page);
    dialog->setObjectName(QStringLiteral("group_management_remove_dialog"));
    dialog->setDestructive(true);
    dialog->setTitle(QStringLiteral("移出成员？"));
    dialog->setMessage(text);
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled)
        ->setObjectName(QStringLiteral("group_management_remove_cancel"));
    dialog->addAction(QStringLiteral("确认移出"), NuvoAlertDialog::kConfirmed)
        ->setObjectName(QStringLiteral("group_management_remove_confirm"));
    auto choosing = dialog->choose();
    const std::optional<int> chosen = co_await std::move(choosing);
    // An empty result counts as a refusal, just like kCancelled, so only the confirm button lets a
    // removal go ahead.
    co_return chosen &&*chosen == NuvoAlertDialog::kConfirmed;
}

} // namespace

NuvoListView *ChatGroupManagementPage::memberRows() const
{
    return m_memberRows;
}

ChatGroupManagementPage::ChatGroupManagementPage(
    ChatGroupManagementViewModel *viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("chat_group_management_page"));
    // Parenting hands the view model to the page: it is deleted with the page's children, and the
    // plain pointer stays good for the page's handlers.
    m_viewModel->setParent(this);
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("群管理");
    frameOptions.background = s.pageBackground;
    // Centred, and no wider than the detail page's content, on a wide window.
    frameOptions.columnMaxWidth = s.contentMaxWidth;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    screen->setNavigation(m_navigation);
    screen->setBackAction([this] { goBack(); });
    m_bar = screen->appBar();
    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("group_management_refresh"));
    m_refresh->setToolTip(QStringLiteral("刷新成员"));
    m_refresh->setAutoRaise(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, s.ink, s.iconSize));
    m_bar->addAction(m_refresh);
    // The button is disabled while members are removed.
    screen->setRefreshAction(
        [this] {
            // Tested here as well as on the button, so a refresh that does not come through the
            // button cannot reload the members in the middle of a removal.
            if (!m_viewModel->state().removing)
                fireAndForget(m_viewModel->load());
        },
        m_refresh);

    auto *body = new QWidget;
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The centred texts that stand in for the page.
    m_message = new QWidget;
    auto *messageColumn = new QVBoxLayout(m_message);
    m_messageText = chatGroupLabel(QString(), s.mutedText, m_message);
    m_messageText->setObjectName(QStringLiteral("group_management_message"));
    m_messageText->setAlignment(Qt::AlignCenter);
    m_messageText->setWordWrap(true);
    messageColumn->addWidget(m_messageText, 1);
    // The message and the column below have the same stretch, and render() shows exactly one of
    // them, so the visible one fills the body.
    outer->addWidget(m_message, 1);

    m_column = new QWidget;
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(s.pagePadding, s.pagePadding, s.pagePadding, 0);
    column->setSpacing(s.rowGap);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("group_management_search"));
    nuvoInputDecoration(QStringLiteral("搜索群成员"), {}, true).applyTo(m_search);
    m_search->setMaxLength(s.searchMaxLength);
    m_search->setFixedHeight(s.searchHeight);
    // Each change of the text goes straight to the view model, with no delay on this side.
    connect(m_search, &QLineEdit::textChanged, m_viewModel, &ChatGroupManagementViewModel::search);
    column->addWidget(m_search);
    m_roleHint = chatGroupLabel(QString(), s.hint, m_column);
    m_roleHint->setWordWrap(true);
    column->addWidget(m_roleHint);
    m_minimumHint = chatGroupLabel(QStringLiteral("群聊至少保留 3 人，当前不能移出成员"), s.hint, m_column);
    m_minimumHint->setObjectName(QStringLiteral("group_management_minimum"));
    column->addWidget(m_minimumHint);
    m_notice = chatGroupLabel(QString(), s.body, m_column);
    m_notice->setObjectName(QStringLiteral("group_management_notice"));
    m_notice->setWordWrap(true);
    column->addWidget(m_notice);
    // The area takes its content from buildList(), so a change is drawn by asking for a rebuild,
    // not by editing the widgets inside it.
    m_list = new NuvoRebuiltScrollArea([this] { return buildList(); });
    m_list->setObjectName(QStringLiteral("group_management_list"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_list, 1);
    // Frame and column are the same widget, and render() shows or hides it through the frame
    // pointer; the bottom bar is handled alike.
    m_columnFrame = m_column;
    outer->addWidget(m_columnFrame, 1);
    screen->setBody(body);

    m_bottom = new QWidget;
    auto *bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(s.pagePadding, s.rowGap, s.pagePadding, s.pagePadding);
    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("group_management_remove"));
    NuvoTheme::setButtonKind(m_submit, NuvoButtonKind::Filled);
    m_submit->setFixedHeight(s.bottomButtonHeight);
    connect(m_submit, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->removeSelected()); });
    bottom->addWidget(m_submit);
    m_bottomFrame = m_bottom;
    screen->setBottomBar(m_bottomFrame);

    const QPointer<ChatGroupManagementPage> self(this);
    ChatGroupManagementViewModel::Hooks hooks;
    // Everything captured is read before the co_await, so the wait for the answer does not depend
    // on this lambda still existing. A page that is already gone answers false.
    hooks.confirmRemoval = [self](QList<ChatGroupMember> members) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        const QString text = ChatGroupManagementViewModel::confirmationText(members,
            [self](const ChatGroupMember &member) { return self ? self->displayName(member) : member.nickname; });
        co_return co_await confirmManagementRemoval(QPointer<QWidget>(self.data()), text);
    };
    // Set before start(), so the view model has its way of asking before it begins any work.
    m_viewModel->setHooks(std::move(hooks));

    auto *blocker = new ManagementBackKeyBlocker;
    blocker->setParent(this);
    // Once the session is no longer current the keys pass again, even if removing is still set, so
    // the user is not held on a page that can only show the session message.
    blocker->blocked
        = [self] { return self && self->m_viewModel->state().removing && self->m_viewModel->state().current; };
    installEventFilter(blocker);
    m_rows = new QStandardItemModel(this);
    m_rowDelegate = new ManagedGroupMemberDelegate(this);
    // Names are looked up while the rows are filled, so a rebuild is enough to show a new one.
    UserDisplayNameContext::onNamesChanged(this, [this] { m_list->scheduleRebuild(); });
    // render() uses the widgets made above, and buildList() the row model and delegate, so
    // subscribing comes after all of them. start() follows, so no state it reports is missed.
    m_viewModel->subscribe(this, [this](const ChatGroupManagementState &state) { render(state); });
    m_viewModel->start();
}

// The factory keeps a plain pointer to the container, which must outlive the registered route; the
// navigation is held weakly and may be null by the time a page is made.
void ChatGroupManagementPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    const QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/chat-groups/:chat_group_id/management"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            // Without a usable id in the path there is no group to manage, and the router gets a
            // null page.
            const std::optional<qint64> id = state.integerId(QStringLiteral("chat_group_id"));
            if (!id)
                return nullptr;
            auto *viewModel = new ChatGroupManagementViewModel(*providers, *id, Clock::system());
            auto *page = new ChatGroupManagementPage(viewModel, navigation);
            // The new value is ignored, as sessionChanged() takes no argument. The listeners are
            // tied to the page and the view model is its child, so the captured pointer holds
            // while they can run.
            const auto changed = [viewModel](const auto &) { viewModel->sessionChanged(); };
            providers->listen(page, sessionIdentityProvider, changed);
            providers->listen(page, sessionStoreProvider, changed);
            providers->listen(page, sessionTerminationBarrierProvider, changed);
            return page;
        });
}

// Rows and confirmation text both get their names here, so a member is called the same in both
// places.
QString ChatGroupManagementPage::displayName(const ChatGroupMember &member)
{
    return UserDisplayNameContext::userName(this, member.nickname, UserDisplayNameArgs { .userId = member.userId });
}

// Uses the same condition as the key blocker and the bar's back button in render(); the three have
// to change together, or one way out stays open during a removal.
void ChatGroupManagementPage::goBack()
{
    const ChatGroupManagementState &state = m_viewModel->state();
    if (state.removing && state.current)
        return;
    if (m_navigation)
        m_navigation->leave(this);
}

void ChatGroupManagementPage::render(const ChatGroupManagementState &state)
{
    m_bar->leadingButton()->setEnabled(!(state.removing && state.current));
    m_refresh->setEnabled(state.current && !state.removing && !state.loading);
    // The order matters: a changed session outranks everything, then a first load without detail,
    // then missing rights. A failed load gives no message, so the column stays visible and
    // buildList() can show the error with its retry. A reload with detail already present also
    // keeps the column, with a spinner in the list.
    QString message;
    if (!state.current)
        message = QStringLiteral("登录状态已变化，请返回重试");
    else if (!state.detail && state.loading)
        message = QStringLiteral("加载中…");
    else if (!state.loading && !state.loadError && state.detail && !state.canManage())
        message = QStringLiteral("仅群主和管理员可管理群成员");
    m_message->setVisible(!message.isEmpty());
    m_messageText->setText(message);
    m_columnFrame->setVisible(message.isEmpty());
    // The bar lies outside the column and is not hidden with it, so it is set before the early
    // return.
    m_bottomFrame->setVisible(state.current && state.canManage());
    if (!message.isEmpty())
        return;
    m_search->setEnabled(!state.removing);
    const bool owner = state.detail && state.detail->role == u"owner";
    m_roleHint->setText(
        owner ? QStringLiteral("选择要移出的成员，支持多选") : QStringLiteral("管理员仅可移出普通成员，支持多选"));
    // The limit itself counts: a group with exactly kMinimumMembers members shows the hint, and
    // one with a member more does not.
    m_minimumHint->setVisible(
        state.detail && state.detail->memberCount <= ChatGroupManagementViewModel::kMinimumMembers);
    m_notice->setVisible(state.removalNotice.has_value());
    m_notice->setText(state.removalNotice.value_or(QString()));
    // With two members ticked the button reads "移出成员（2）".
    m_submit->setText(state.removing
            ? QStringLiteral("正在处理…")
            : QStringLiteral("移出成员（") + QString::number(state.selected.size()) + QStringLiteral("）"));
    m_submit->setEnabled(state.canSubmit());
    // buildList() reads the state when it runs, so the rebuild draws the newest state even if
    // several were reported before it.
    m_list->scheduleRebuild();
}

// Loading shows a spinner alone. Otherwise the parts are stacked: empty text or rows, then the
// error, then the load-more button. Rows and error can stand together, so a failure does not hide
// members that are still held.
QWidget *ChatGroupManagementPage::buildList()
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    const ChatGroupManagementState &state = m_viewModel->state();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, s.pagePadding);
    column->setSpacing(0);
    if (state.loading) {
        column->addWidget(new NuvoSpinner(s.spinnerSize, s.spinnerStroke, s.accent, content), 0, Qt::AlignHCenter);
        column->addStretch(1);
        return content;
    }
    // An empty list with more pages is not the end: the text asks the user to go on, and the
    // load-more button follows below.
    if (state.members.isEmpty() && !state.loadError) {
        QLabel *empty = chatGroupLabel(
            state.hasMore ? QStringLiteral("当前页没有可移出的成员，请继续加载") : QStringLiteral("暂无可移出的成员"),
            s.mutedText, content);
        empty->setObjectName(QStringLiteral("group_management_empty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
    }
    if (!state.members.isEmpty()) {
        fillRows(state);
        // The view is new at each rebuild, but setModel() and setItemDelegate() do not take
        // ownership, so the page's model and delegate survive it.
        auto *rows = new NuvoListView(content);
        rows->setObjectName(QStringLiteral("group_management_rows"));
        rows->setFitsContent(true);
        rows->setFrameShape(QFrame::NoFrame);
        rows->setItemDelegate(m_rowDelegate);
        rows->setModel(m_rows);
        rows->viewport()->setCursor(state.removing ? Qt::ArrowCursor : Qt::PointingHandCursor);
        m_rowDelegate->bind(ImageLoaderScope::loaderFor(this), rows->viewport());
        // A tap anywhere on a row ticks or unticks its member; the holder ignores it while a removal runs.
        connect(rows, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
            // The row carries only an id, and the member is looked up in the present state. A tap
            // on a row whose member has meanwhile left the list does nothing.
            const qint64 userId = index.data(kUserIdRole).toLongLong();
            for (const ChatGroupMember &member : m_viewModel->state().members)
                if (member.userId == userId)
                    m_viewModel->toggle(member);
        });
        m_memberRows = rows;
        column->addWidget(rows);
    }
    if (state.loadError) {
        QLabel *error = chatGroupLabel(*state.loadError, s.mutedText, content);
        error->setObjectName(QStringLiteral("group_management_error"));
        error->setAlignment(Qt::AlignCenter);
        column->addWidget(error);
        // With more pages to come, the load-more button below already offers another attempt.
        if (!state.hasMore) {
            auto *retry = new QPushButton(QStringLiteral("重试"), content);
            retry->setObjectName(QStringLiteral("group_management_retry"));
            NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
            retry->setEnabled(!state.removing);
            connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->load()); });
            column->addWidget(retry, 0, Qt::AlignHCenter);
        }
    }
    if (state.hasMore) {
        auto *more
            = new QPushButton(state.loadingMore ? QStringLiteral("加载中…") : QStringLiteral("加载更多"), content);
        more->setObjectName(QStringLiteral("group_management_load_more"));
        NuvoTheme::setButtonKind(more, NuvoButtonKind::Text);
        more->setEnabled(!state.removing && !state.loadingMore);
        connect(more, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->loadMore()); });
        column->addWidget(more, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return content;
}

// Rows keep the order of the members at the last fill: after filling 7, 9 and 12, id 9 gives 1 and
// id 5 gives -1.
int ChatGroupManagementPage::rowOf(qint64 userId) const
{
    for (int row = 0; row < m_rows->rowCount(); ++row)
        if (m_rows->item(row)->data(kUserIdRole).toLongLong() == userId)
            return row;
    return -1;
}

void ChatGroupManagementPage::fillRows(const ChatGroupManagementState &state)
{
    m_rows->clear();
    for (const ChatGroupMember &member : state.members) {
        auto *item = new QStandardItem;
        item->setData(member.userId, kUserIdRole);
        item->setData(displayName(member), ManagedGroupMemberDelegate::NameRole);
        // Every role other than "admin" reads as an ordinary member.
        item->setData(member.role == u"admin" ? QStringLiteral("群管理员") : QStringLiteral("群成员"),
            ManagedGroupMemberDelegate::SubtitleRole);
        item->setData(state.isSelected(member.userId), ManagedGroupMemberDelegate::CheckedRole);
        item->setData(member.avatarUrl, ManagedGroupMemberDelegate::AvatarUrlRole);
        // How tests and accessibility find the member's row.
        item->setData(QStringLiteral("group_management_member_%1").arg(member.userId), kKeyRole);
        // Standard items are editable by default, and a double click could otherwise open a text
        // editor on the row.
        item->setEditable(false);
        m_rows->appendRow(item);
    }
}
