/*
 * Feeds one list of managed posts or comments to a card view and carries out what the cards'
 * buttons ask for. The shared list model supplies rows, filter, error and removal state, and the
 * page's own tab model supplies the user id, the hide offer and the removals. Changes in either
 * model, or in the paged store, end in render(), which pushes the state into the widgets and the
 * delegate. Input runs the other way: eventFilter() finds the button under the mouse and starts
 * trigger(), which goes on to open(), removeOwn() or hide(). Those coroutines suspend over
 * dialogs, navigation and requests, and check afterwards that page and session are still the same.
 */
#include "pages/mine/creator_comments_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/community/moderation_reason_sheet.h"
#include "components/mine/mine_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/creator_comments_tab_view_model.h"
#include "viewmodels/creator/creator_comments_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the fixed widgets from top to bottom, then the list, and subscribes last. rebuildList()
// needs m_column, m_delegate and m_removing to exist, and render() needs all the widgets, so
// neither may run earlier.
CreatorCommentsPage::CreatorCommentsPage(ProviderContainer &container, std::shared_ptr<CreatorCommentsViewModel> list,
    std::unique_ptr<CreatorCommentsTabViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_items(list)
    , m_viewModel(std::move(viewModel))
    , m_delegate(std::make_unique<ManagedCommentDelegate>())
{
    const MineStyle &mine = MineStyle::standard();
    const bool posts = m_items->kind() == CreatorCommentsViewModel::Kind::Post;
    setObjectName(posts ? QStringLiteral("creator-managed-posts") : QStringLiteral("creator-managed-comments"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_hideClosed = new NuvoLabel(QStringLiteral("当前暂不支持新增隐藏操作，已有案件可继续提交平台审核。"), this);
    m_hideClosed->setObjectName(QStringLiteral("creator-comments-hide-closed"));
    m_hideClosed->setWordWrap(true);
    m_hideClosed->setFont(mine.account.caption.font);
    m_hideClosed->setContentsMargins(mine.home.cardPadding, 8, mine.home.cardPadding, 0);
    m_hideClosed->setStyleSheet(QStringLiteral("color: %1;").arg(mine.muted.name()));
    m_column->addWidget(m_hideClosed);

    m_filter = new NuvoSecondaryTabBar({ QStringLiteral("全部"), QStringLiteral("已处理") }, false, this);
    m_filter->setObjectName(QStringLiteral("creator-comments-filter"));
    connect(m_filter, &NuvoSecondaryTabBar::tabSelected, this, &CreatorCommentsPage::selectFilter);
    m_column->addWidget(m_filter);

    m_errorRow = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(mine.home.cardPadding, 12, mine.home.cardPadding, 4);
    m_error = new NuvoLabel(m_errorRow);
    m_error->setObjectName(QStringLiteral("creator-comments-error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(mine.muted.name()));
    errorLayout->addWidget(m_error);
    m_retry = new QPushButton(QStringLiteral("重试"), m_errorRow);
    m_retry->setObjectName(QStringLiteral("creator-comments-retry"));
    NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Text);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // A retry continues the paging only when rows are already shown and more are expected.
        // With 20 rows and hasMore() true it sends more = true; with an empty list it sends more =
        // false, whatever hasMore() says.
        const bool more = !m_items->items().isEmpty() && m_items->hasMore();
        CreatorCommentsLoad request;
        request.more = more;
        fireAndForget(m_items->load(request));
    });
    errorLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_column->addWidget(m_errorRow);

    // Not added to the column here: rebuildList() places it, so that it always follows the current
    // list.
    m_removing = new NuvoSpinner(mine.settings.spinnerSize + 4, mine.settings.spinnerStroke, mine.brand, this);
    m_removing->setObjectName(QStringLiteral("creator-comments-removing"));

    rebuildList();
    m_items->subscribe(this, [this](const CreatorCommentsState &) { render(); });
    m_viewModel->subscribe(this, [this](const CreatorCommentsTabState &) { render(); });
}

CreatorCommentsPage::~CreatorCommentsPage() = default;

// Replaces the list widget with one bound to the store the list model holds now. The serial is
// recorded first, so render() does not rebuild again until the model's serial changes once more.
void CreatorCommentsPage::rebuildList()
{
    m_listSerial = m_items->state().listSerial;
    if (m_list) {
        m_column->removeWidget(m_list);
        // Deleted through the event loop because this can run inside a notification that reached
        // render(), while the old list may still have calls on the stack.
        m_list->deleteLater();
    }
    // The spinner is taken out and added again after the new list; otherwise the list, appended at
    // the end, would land below it. On the first call it is not in the column yet and the removal
    // does nothing.
    m_column->removeWidget(m_removing);
    NuvoPagedListOptions<ManagedComment> options;
    options.store = m_items->store();
    options.itemDelegate = m_delegate.get();
    options.showFailures = false;
    options.emptyLabel = QStringLiteral("暂无") + m_viewModel->noun() + QStringLiteral("记录");
    auto *list = new NuvoPagedList<ManagedComment>(std::move(options));
    list->setObjectName(objectName() + QStringLiteral("-list"));
    // Card buttons are painted by the delegate and are not widgets, so their clicks have to be
    // caught on the viewport. Each new list needs the filter again.
    list->listView()->viewport()->installEventFilter(this);
    // The cards sit on the page ground.
    list->listView()->setStyleSheet(
        QStringLiteral("QListView { background: %1; border: none; }").arg(nuvoCssColor(MineStyle::standard().pageBackground)));
    // Repaints the cards whose buttons open or close as the list loads.
    connect(m_items->store().get(), &PagedStore::changed, this, &CreatorCommentsPage::render);
    m_list = list;
    m_column->addWidget(list, 1);
    m_column->addWidget(m_removing, 0, Qt::AlignHCenter);
}

// Brings every widget in line with both states. It can be called at any time and repeatedly, since
// it only copies state outwards.
void CreatorCommentsPage::render()
{
    const CreatorCommentsState &state = m_items->state();
    // A different serial means the shown list belongs to an earlier one. The swap comes first, so
    // that the repaint at the end reaches the new list.
    if (state.listSerial != m_listSerial)
        rebuildList();
    const CreatorCommentsTabState &tab = m_viewModel->state();
    m_hideClosed->setVisible(!tab.hideOffered);
    m_filter->setSelectedIndex(state.processed ? 1 : 0);
    m_errorRow->setVisible(state.error.has_value());
    m_error->setText(state.error.value_or(QString()));
    m_retry->setEnabled(!m_items->loading());
    m_removing->setVisible(state.removing);
    // The third value is false while the list loads or a removal runs, which ties the buttons to
    // the list being idle.
    m_delegate->setContext({ tab.ownUserId, tab.hideOffered, !m_items->loading() && !state.removing });
    if (m_list && m_list->listView())
        m_list->listView()->viewport()->update();
}

// Loads the list for the chosen tab: index 1 asks for processed items, any other index for all of
// them.
void CreatorCommentsPage::selectFilter(int index)
{
    // No filter change during a removal. The bar may already show the tapped tab, so it is set
    // back from the state: with processed false, a tap on tab 1 returns it to 0.
    if (m_items->state().removing) {
        m_filter->setSelectedIndex(m_items->state().processed ? 1 : 0);
        return;
    }
    CreatorCommentsLoad request;
    request.processed = index == 1;
    fireAndForget(m_items->load(request));
}

// Turns a mouse release on the list's viewport into a button action. The comparison with the
// current m_list also leaves out events from a replaced list that still waits for its deletion.
bool CreatorCommentsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_list && m_list->listView()
        && watched == m_list->listView()->viewport()) {
        // The event position, indexAt() and visualRect() all use viewport coordinates, so they can
        // be compared without mapping, also when the list is scrolled.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = m_list->listView()->indexAt(at);
        if (const ManagedComment *item = PagedListModel::itemOf<ManagedComment>(index)) {
            for (const ManagedCommentButton &button : m_delegate->buttons(*item, m_list->listView()->visualRect(index))) {
                if (button.rect.contains(at)) {
                    // A disabled button still swallows the release, so the click does not fall
                    // through to the list view. A release beside the buttons, or on no item, is
                    // passed on.
                    if (button.enabled)
                        fireAndForget(trigger(button.action, *item));
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns a check to call after a suspension: true while the page exists and the session identity
// equals the one read here. The page is tested first, so the container is not read once the page
// is gone. Create it before the first co_await, or it would record the identity from after the
// wait.
std::function<bool()> CreatorCommentsPage::currencyCheck() const
{
    const QPointer<const CreatorCommentsPage> self(this);
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    ProviderContainer *container = &m_container;
    return [self, identity, container] { return self && container->read(sessionIdentityProvider) == identity; };
}

// The item is taken by value: eventFilter() passes one that belongs to the model, and a reload
// during a suspension could remove it there.
QCoro::Task<void> CreatorCommentsPage::trigger(ManagedCommentAction action, ManagedComment item)
{
    if (action == ManagedCommentAction::Open) {
        co_await open(std::move(item));
        co_return;
    }
    // Asked again here because trigger() is public and can be called without a painted button.
    // Open is handled above and does not depend on it.
    if (!m_viewModel->removalOffered(item))
        co_return;
    if (m_viewModel->isOwn(item))
        co_await removeOwn(std::move(item));
    else
        co_await hide(std::move(item));
}

// Shows the item's detail page and reloads the list afterwards. A post opens by its post id; a
// comment opens its post with the comment's id as context.
QCoro::Task<void> CreatorCommentsPage::open(ManagedComment item)
{
    const std::function<bool()> current = currencyCheck();
    const QString location = item.isPost() ? AppRoutes::postDetailPath(item.postId)
                                           : AppRoutes::postDetailContextPath(item.postId, item.id);
    // The coroutine's own share of the list keeps it alive across both waits, without reaching
    // through the page.
    const std::shared_ptr<CreatorCommentsViewModel> items = m_items;
    // Without a navigation object the navigator is null, and that null is handed on to
    // pushGuarded().
    RouteNavigator *navigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
    co_await GuardedNavigation::pushGuarded(navigator, location);
    // The reload is skipped when the page was destroyed or the session changed while the detail
    // page was open.
    if (current())
        co_await items->load();
}

// Asks for confirmation, deletes the user's own item through the tab model and reports the outcome
// in a toast.
QCoro::Task<void> CreatorCommentsPage::removeOwn(ManagedComment item)
{
    const QPointer<CreatorCommentsPage> self(this);
    const std::function<bool()> current = currencyCheck();
    const QString noun = m_viewModel->noun();
    auto *dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("creator-comment-delete-dialog"));
    dialog->setDestructive(true);
    dialog->setTitle(QStringLiteral("删除这条") + noun + QStringLiteral("？"));
    dialog->setMessage(item.isPost() ? QStringLiteral("删除后，帖子及其评论将停止公开展示。此操作不提交违规终审。")
                                     : QStringLiteral("删除后将不再展示，原帖不受影响。此操作不提交违规终审。"));
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("删除"), NuvoAlertDialog::kConfirmed)
        ->setObjectName(QStringLiteral("creator-comment-confirm-delete"));
    const std::optional<int> answer = co_await dialog->choose();
    // An empty answer, from a dialog closed without a choice, also differs from kConfirmed and
    // ends here. The page test must come first, because the code below uses m_viewModel.
    if (!self || !current() || answer != NuvoAlertDialog::kConfirmed)
        co_return;
    // The item is moved away only here, after the dialog text has read it. A QCoro task starts
    // when it is called, so the deletion is already under way before the next line waits for it.
    auto removing = m_viewModel->deleteOwn(std::move(item));
    const CreatorCommentsTabViewModel::Outcome outcome = co_await std::move(removing);
    // With the page gone or another user signed in, the outcome is dropped: the toast needs the
    // page, and the result belongs to the earlier session.
    if (!self || !current())
        co_return;
    NuvoToast::show(self, outcome.text, outcome.failed ? NuvoToastType::Error : NuvoToastType::Success);
}

// Handles an item of another user in three waits: the reason sheet, the confirmation, the request.
// Leaving either of the first two ends the coroutine before anything is sent.
QCoro::Task<void> CreatorCommentsPage::hide(ManagedComment item)
{
    const QPointer<CreatorCommentsPage> self(this);
    const std::function<bool()> current = currencyCheck();
    const QString noun = m_viewModel->noun();
    ModerationReasonSheetOptions options;
    options.title = QStringLiteral("违规处理");
    options.description = QStringLiteral("请选择处理这条") + noun + QStringLiteral("的原因。");
    options.confirmLabel = QStringLiteral("下一步");
    auto asking = showCommunityModerationReason(this, std::move(options));
    const std::optional<ModerationReasonChoice> reason = co_await std::move(asking);
    // Checked before the second dialog is made, since that dialog takes the page as its parent.
    if (!self || !current() || !reason)
        co_return;
    auto *dialog = new NuvoAlertDialog(self);
    dialog->setObjectName(QStringLiteral("creator-comment-hide-dialog"));
    dialog->setDestructive(true);
    dialog->setTitle(QStringLiteral("确认隐藏这条") + noun + QStringLiteral("并提交平台？"));
    dialog->setMessage(item.isPost()
            ? QStringLiteral("操作成功后，帖子及其评论将停止公开展示，处理原因和说明将提交平台审核，由平台决定维持隐藏或恢复展示。")
            : QStringLiteral("操作成功后，这条评论将立即停止公开展示，处理原因和说明将同步提交平台审核。平台将决定维持隐藏或恢复展示。原帖不受影响。"));
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("确认隐藏并提交"), NuvoAlertDialog::kConfirmed)
        ->setObjectName(QStringLiteral("creator-comment-confirm-remove"));
    const std::optional<int> answer = co_await dialog->choose();
    if (!self || !current() || answer != NuvoAlertDialog::kConfirmed)
        co_return;
    // The reason chosen in the first step is sent only now, after the confirmation. The optional
    // was tested above, so it can be dereferenced.
    auto removing = self->m_viewModel->hide(std::move(item), reason->code, reason->note);
    const CreatorCommentsTabViewModel::Outcome outcome = co_await std::move(removing);
    if (!self || !current())
        co_return;
    NuvoToast::show(self, outcome.text, outcome.failed ? NuvoToastType::Error : NuvoToastType::Success);
}
