/*
 * Shows the system messages and, at registration, wires their view model to navigation, dialogs,
 * toasts and the session. Clicks start view model coroutines, and the resulting state comes back
 * through render, which picks one of the body's views. Questions and details go the other way: the
 * view model calls functions it was given, which open dialogs over the page through one shared
 * state object. Loading begins with the first show, so a route's link is stored before that. A
 * session change closes open details and, for another account, loads the first page again.
 */
#include "pages/messages/notification_center_page.h"

#include "api/companion/companion_status_providers.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_dialog.h"
#include "components/common/nuvo_icon_cache.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/notification/local_notification_type_icon.h"
#include "components/notification/notification_list_model.h"
#include "components/notification/notification_style.h"
#include "components/notification/notification_tile_delegate.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/messages/notification_center_views.h"
#include "pages/messages/notification_list_body.h"
#include "pages/messages/official_announcements_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/message_center_summary_providers.h"
#include "viewmodels/messages/notification_center_view_model.h"

#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Draws at double density: for size 18 the pixmap has 36 by 36 pixels, and the device pixel ratio
// of 2 lets the painter keep using 18 by 18 logical coordinates. The ratio must be set before the
// painter starts.
QIcon readAllIcon(int size)
{
    const LocalNotificationVisual visual = LocalNotificationVisual::readAll();
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    LocalNotificationTypeIcon::paint(painter, visual.kind, QRectF(0, 0, size, size), visual.foreground);
    return QIcon(pixmap);
}

// The dialogs of the page, one at a time: a second request while one is open is refused.
struct NotificationCenterDialogs {
    // Null until registerPages has made the page, and again once the page is destroyed; both
    // dialog functions then return without showing anything.
    QPointer<QWidget> anchor;
    QPointer<NuvoDialog> details;
    // Guards the questions of askNotificationDialog only; details are replaced through the two
    // members around it.
    bool asking = false;
    quint64 detailsRequests = 0;
};

// Shows one question and answers true when the user chose the confirming button. A false may also
// mean that the question was refused because another one was open or the page is gone.
QCoro::Task<bool> askNotificationDialog(std::shared_ptr<NotificationCenterDialogs> dialogs, NotificationCenterDialog request)
{
    if (!dialogs->anchor || dialogs->asking)
        co_return false;
    dialogs->asking = true;
    auto *dialog = new NuvoAlertDialog(dialogs->anchor);
    bool confirmedResult = true;
    switch (request.kind) {
    case NotificationCenterDialog::Kind::ConfirmMarkAll: {
        dialog->setTitle(QStringLiteral("一键已读"));
        dialog->setMessage(QStringLiteral("是否将所有系统消息标记为已读？"));
        dialog->setIcon(NuvoIconShape::CheckCircle);
        dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
        QPushButton *confirm = dialog->addAction(QStringLiteral("确认"), NuvoAlertDialog::kConfirmed);
        confirm->setObjectName(QStringLiteral("confirm-mark-all-read"));
        break;
    }
    case NotificationCenterDialog::Kind::Unavailable:
        dialog->setTitle(QStringLiteral("通知暂不可查看"));
        dialog->setMessage(QStringLiteral("通知已失效或当前账号无法查看。"));
        dialog->addAction(QStringLiteral("我知道了"), NuvoAlertDialog::kCancelled);
        // This dialog just informs: its one button counts as cancelled, and the flag keeps the
        // answer false whatever way it closes.
        confirmedResult = false;
        break;
    case NotificationCenterDialog::Kind::LoadFailed:
        dialog->setTitle(QStringLiteral("通知加载失败"));
        dialog->setMessage(QStringLiteral("请稍后重试，你可以继续查看其他系统消息。"));
        dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
        dialog->addAction(QStringLiteral("重试"), NuvoAlertDialog::kConfirmed);
        break;
    }
    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    // Cleared once the dialog has its result, so that the next question can open. A dialog closed
    // without a choice leaves choice empty, which does not equal kConfirmed and gives false.
    dialogs->asking = false;
    co_return confirmedResult && choice == NuvoAlertDialog::kConfirmed;
}

// Latest request wins: an open details dialog closes before the next one shows.
QCoro::Task<void> showNotificationDetails(std::shared_ptr<NotificationCenterDialogs> dialogs, NotificationItem item)
{
    const quint64 request = ++dialogs->detailsRequests;
    if (dialogs->details)
        dialogs->details->finishWith(0);
    // Closing the old dialog can run other code, including a newer details request. If this call
    // took number 2 and the counter now reads 3, it gives up and leaves the screen to the newer
    // one. The anchor is checked here for the same reason.
    if (!dialogs->anchor || request != dialogs->detailsRequests)
        co_return;
    auto *dialog = new NuvoDialog(dialogs->anchor);
    dialog->setObjectName(QStringLiteral("notification-details"));
    // The button callback in the content holds this weak pointer, so it does nothing after the
    // dialog has been deleted.
    QPointer<NuvoDialog> guard(dialog);
    dialog->setContent(NotificationCenterViews::detailsContent(item, [guard] {
        if (guard)
            guard->finishWith(1);
    }));
    dialogs->details = dialog;
    auto choosing = dialog->choose();
    (void)co_await std::move(choosing);
    // A newer request may have stored its own dialog while this one was closing; that pointer must
    // stay, or the next request could not close it.
    if (dialogs->details == guard)
        dialogs->details = nullptr;
}

// Takes its arguments by value because a coroutine keeps its parameters in its frame: a reference
// to the caller's string could dangle once push suspends.
QCoro::Task<void> openNotificationPath(QPointer<PageNavigation> navigation, QString path)
{
    if (!navigation)
        co_return;
    auto pushing = navigation->push(path);
    (void)co_await std::move(pushing);
}

} // namespace

NotificationCenterPage::NotificationCenterPage(NotificationCenterViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // The page takes ownership through the Qt parent, so the view model passed in must not be null
    // or owned elsewhere.
    m_viewModel->setParent(this);
    setObjectName(QStringLiteral("system-messages-page"));
    const NotificationStyle &style = NotificationStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("系统消息");
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, std::move(frameOptions));
    frame->setRefreshAction([this] { fireAndForget(m_viewModel->refresh()); });
    NuvoSecondaryAppBar *bar = frame->appBar();
    m_markAll = new QToolButton;
    m_markAll->setObjectName(QStringLiteral("system-messages-mark-all-read"));
    m_markAll->setText(QStringLiteral("已读"));
    m_markAll->setAccessibleName(QStringLiteral("一键已读"));
    m_markAll->setIcon(NuvoIconCache::icon("notification-read-all", { 18 }, [] { return readAllIcon(18); }));
    m_markAll->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_markAll->setAutoRaise(true);
    connect(m_markAll, &QToolButton::clicked, this, [this] { fireAndForget(m_viewModel->confirmMarkAllRead()); });
    // The action gives way to a small spinner while marking all read runs.
    auto *action = new QWidget;
    // The order of adding matters: the button becomes index 0 and the spinner index 1, and render
    // switches between them by these numbers.
    m_markAllSlot = new QStackedLayout(action);
    m_markAllSlot->addWidget(m_markAll);
    auto *spinnerBox = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(new NuvoSpinner(16, 2, style.accentGreen), 0, Qt::AlignCenter);
    m_markAllSlot->addWidget(spinnerBox);
    bar->addAction(action);

    QWidget *empty = NotificationCenterViews::emptyState(QStringLiteral("还没有系统消息"),
        QStringLiteral("互动、安全和审核通知会显示在这里。"), LocalNotificationIconKind::generic);

    m_model = new NotificationListModel(this);
    m_delegate = new NotificationTileDelegate(this);
    m_list = new NuvoListView;
    m_list->setObjectName(QStringLiteral("system-messages-list"));
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    auto *footer = new QWidget;
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(style.rowHorizontalPadding, style.footerGap, style.rowHorizontalPadding, style.footerGap);
    m_loadMore = new QPushButton(QStringLiteral("加载更多"));
    m_loadMore->setObjectName(QStringLiteral("system-messages-load-more"));
    NuvoTheme::setButtonKind(m_loadMore, NuvoButtonKind::Outlined);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->loadMore()); });
    footerLayout->addWidget(m_loadMore);
    m_list->setFooterWidget(footer);
    // A mouse click and the keyboard both lead to openRow. Some platforms send both signals for
    // one click, and the openingIds check there holds back a row that is already being opened.
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    connect(m_list, &QAbstractItemView::activated, this, [this](const QModelIndex &index) { openRow(index.row()); });

    m_body = new NotificationListBody(frame, QStringLiteral("系统消息暂时加载失败"), empty, m_list);
    connect(m_body, &NotificationListBody::retryRequested, this, [this] { fireAndForget(m_viewModel->reloadFirstPage()); });

    m_viewModel->subscribe(this, [this](const NotificationCenterState &state) { render(state); });
}

NotificationCenterPage::~NotificationCenterPage() = default;

// Before the first show the link is just stored, and showEvent opens it. Afterwards a changed link
// opens at once: going from id 5 to 7 does, while 5 again with the same notificationOpen does
// nothing. A different notificationOpen alone is enough to open the same id once more; its text is
// not passed on.
void NotificationCenterPage::setLink(std::optional<qint64> notificationId, std::optional<QString> notificationOpen)
{
    const bool changed = notificationId != m_notificationId || notificationOpen != m_notificationOpen;
    m_notificationId = notificationId;
    m_notificationOpen = std::move(notificationOpen);
    if (m_started && changed)
        m_viewModel->openLinkedNotification(m_notificationId);
}

void NotificationCenterPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set before the calls below, so hiding and showing the page again neither reloads the list
    // nor reopens the link.
    m_started = true;
    fireAndForget(m_viewModel->reloadFirstPage());
    m_viewModel->openLinkedNotification(m_notificationId);
}

void NotificationCenterPage::openRow(int row)
{
    const NotificationItem *item = m_model->itemAt(row);
    if (item && !m_viewModel->state().openingIds.contains(item->id))
        fireAndForget(m_viewModel->openNotification(*item));
}

void NotificationCenterPage::render(const NotificationCenterState &state)
{
    using FirstPage = NotificationCenterState::FirstPage;
    m_markAll->setEnabled(state.canMarkAllRead());
    m_markAllSlot->setCurrentIndex(state.markingAll ? 1 : 0);
    // The order of these cases decides what shows. Loading takes over the body only while there
    // are no items, so a reload keeps the present rows visible; a failed first page replaces them
    // even when items exist. The early returns leave the list model as it was.
    if (state.firstPage == FirstPage::Loading && state.items.isEmpty()) {
        m_body->showLoading();
        return;
    }
    if (state.firstPage == FirstPage::Failed) {
        m_body->showFailure();
        return;
    }
    if (state.showsEmptyView()) {
        m_body->showEmpty();
        return;
    }
    m_model->setItems(state.shownItems(), state.openingIds);
    // Hides the whole footer widget rather than the button, so its margins leave no gap under the
    // last row.
    m_loadMore->parentWidget()->setVisible(state.hasMore);
    m_loadMore->setEnabled(!state.loadingMore);
    m_loadMore->setText(state.loadingMore ? QStringLiteral("加载中…") : QStringLiteral("加载更多"));
    m_body->showList();
}

void NotificationCenterPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/notifications"), [navigation, providers](const RouteState &state) -> QWidget * {
        if (state.query.queryItemValue(QStringLiteral("tab")) == QLatin1String("announcements"))
            return OfficialAnnouncementsPage::create(navigation, *providers);
        // One state object per page, shared by the closures below. The page needs the view model
        // and the view model needs these closures, so the anchor can be filled in only after both
        // are built.
        auto dialogs = std::make_shared<NotificationCenterDialogs>();
        NotificationCenterViewModel::Dependencies deps = NotificationCenterViewModel::dependenciesFrom(*providers);
        deps.openPath = [navigation](QString path) { return openNotificationPath(navigation, std::move(path)); };
        deps.showDetails = [dialogs](NotificationItem item) { return showNotificationDetails(dialogs, std::move(item)); };
        deps.ask = [dialogs](NotificationCenterDialog dialog) { return askNotificationDialog(dialogs, dialog); };
        auto *page = new NotificationCenterPage(new NotificationCenterViewModel(std::move(deps)));
        dialogs->anchor = page;
        page->m_viewModel->setToast([page](const QString &message, bool error) {
            NuvoToast::show(page, message, error ? std::optional<NuvoToastType>(NuvoToastType::Error) : std::nullopt);
        });
        bool idOk = false;
        const qint64 id = state.query.queryItemValue(QStringLiteral("notification_id")).toLongLong(&idOk);
        const QString open = state.query.queryItemValue(QStringLiteral("notification_open"), QUrl::FullyDecoded);
        // Text that is not a whole number, or a missing item, gives no id, while "42" gives 42.
        // Both link members are set directly, as the page has not been shown yet and showEvent
        // will read them.
        page->m_notificationId = idOk ? std::optional<qint64>(id) : std::nullopt;
        // Tells a missing item from one present with an empty value, since queryItemValue returns
        // an empty string for both.
        if (state.query.hasQueryItem(QStringLiteral("notification_open")))
            page->m_notificationOpen = open;
        providers->listen(page, companionStatusProvider,
            [page](const AsyncValue<CompanionStatus> &status) {
                // While the status is loading or has failed without a value, the view model is
                // told that there is none.
                page->m_viewModel->setCompanionStatus(
                    status.hasValue() ? std::optional<CompanionStatus>(status.value()) : std::nullopt);
            },
            true);
        // Holds the key last acted on, starting from the one in force when the page is made. It
        // sits behind a shared pointer so that the listener can update it between calls.
        auto lastKey = std::make_shared<MessageCenterSessionKey>(providers->read(messageCenterSessionKeyProvider));
        providers->listen(page, messageCenterSessionKeyProvider, [page, lastKey, dialogs](const MessageCenterSessionKey &key) {
            if (key == *lastKey)
                return;
            // A notice of the earlier session does not stay open.
            if (dialogs->details)
                dialogs->details->finishWith(0);
            // Must be worked out before lastKey is overwritten, or the two keys would be equal. A
            // user id going from 7 to 8 counts as another account and reloads; a key that differs
            // in some other part just reaches onSessionKeyChanged.
            const bool otherAccount = key.userId != lastKey->userId || key.generation != lastKey->generation;
            *lastKey = key;
            page->m_viewModel->onSessionKeyChanged();
            // A new account's repository: its own first page.
            if (otherAccount)
                fireAndForget(page->m_viewModel->reloadFirstPage());
        });
        return page;
    });
}
