/*
 * Shows announcements as a list whose contents follow the view model's state. The first show
 * starts the first page; refresh and retry reload it, and the footer button asks for further
 * pages. These requests run without being awaited, and their outcome comes back only through the
 * subscription, which calls render(). A click on a row hands the announcement's id to the callback
 * set with setOpenAnnouncement(). create() wires a page to the container and the navigation.
 */
#include "pages/messages/official_announcements_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_toast.h"
#include "components/notification/announcement_list_model.h"
#include "components/notification/announcement_tile_delegate.h"
#include "components/notification/notification_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/messages/notification_center_views.h"
#include "pages/messages/notification_list_body.h"
#include "platform/images/image_loader.h"
#include "platform/images/image_loader_provider.h"
#include "providers/provider_container.h"
#include "viewmodels/messages/message_center_summary_providers.h"
#include "viewmodels/messages/official_announcements_view_model.h"

#include <QPushButton>
#include <QVBoxLayout>

OfficialAnnouncementsPage::OfficialAnnouncementsPage(
    OfficialAnnouncementsViewModel *viewModel, ImageLoader *images, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // The page takes ownership of the view model, so the lambdas below can use it for as long as
    // the page lives.
    m_viewModel->setParent(this);
    setObjectName(QStringLiteral("official-announcements-page"));
    const NotificationStyle &style = NotificationStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("官方公告");
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, std::move(frameOptions));
    frame->setRefreshAction([this] { fireAndForget(m_viewModel->reloadFirstPage()); });

    QWidget *empty = NotificationCenterViews::emptyState(QStringLiteral("暂无官方公告"),
        QStringLiteral("平台活动、功能更新和重要说明会展示在这里。"), LocalNotificationIconKind::announcement);
    m_model = new AnnouncementListModel(this);
    m_delegate = new AnnouncementTileDelegate(images, this);
    m_list = new NuvoListView;
    m_list->setObjectName(QStringLiteral("official-announcements-list"));
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    // Repaints the viewport when a cover arrives, since a row painted earlier was drawn without
    // it.
    connect(m_delegate, &AnnouncementTileDelegate::coverArrived, m_list->viewport(), qOverload<>(&QWidget::update));
    auto *gap = new QWidget;
    gap->setFixedHeight(style.footerGap);
    m_list->setHeaderWidget(gap);
    auto *footer = new QWidget;
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(style.rowHorizontalPadding, 0, style.rowHorizontalPadding, style.footerGap);
    m_loadMore = new QPushButton(QStringLiteral("加载更多"));
    m_loadMore->setObjectName(QStringLiteral("official-announcements-load-more"));
    NuvoTheme::setButtonKind(m_loadMore, NuvoButtonKind::Outlined);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->loadMore()); });
    footerLayout->addWidget(m_loadMore);
    m_list->setFooterWidget(footer);
    // A click does nothing when the row has no item or no open callback has been set yet.
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (const AnnouncementSummary *item = m_model->itemAt(index.row()); item && m_open)
            m_open(item->id);
    });
    m_body = new NotificationListBody(frame, QStringLiteral("公告暂时加载失败"), empty, m_list);
    connect(m_body, &NotificationListBody::retryRequested, this, [this] { fireAndForget(m_viewModel->reloadFirstPage()); });
    // Subscribing comes last because render() uses the body, the model and the footer button built
    // above.
    m_viewModel->subscribe(this, [this](const OfficialAnnouncementsState &state) { render(state); });
}

OfficialAnnouncementsPage::~OfficialAnnouncementsPage() = default;

// Loads on the first show only. Later show events, for example after the page was hidden, keep the
// items and the scroll position.
void OfficialAnnouncementsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    fireAndForget(m_viewModel->reloadFirstPage());
}

// Maps the state to one view, and the order of the checks matters. The spinner is for a first load
// without items; a failure replaces the list even if items remain. A reload with items returns
// before the model is touched, so rows and footer stay as they were until the new page is in.
void OfficialAnnouncementsPage::render(const OfficialAnnouncementsState &state)
{
    using FirstPage = OfficialAnnouncementsState::FirstPage;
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
    if (state.firstPage == FirstPage::Loading)
        return; // a reload keeps the list shown
    m_model->setItems(state.items);
    // The button's parent is the footer widget; hiding that removes its margins along with the
    // button.
    m_loadMore->parentWidget()->setVisible(state.hasMore);
    // Disabled while a page is on its way, so that a second click cannot ask for it again.
    m_loadMore->setEnabled(!state.loadingMore);
    m_loadMore->setText(state.loadingMore ? QStringLiteral("加载中…") : QStringLiteral("加载更多"));
    m_body->showList();
}

// The page keeps only a raw pointer to the image loader, so the loader has to outlive it.
QWidget *OfficialAnnouncementsPage::create(QPointer<PageNavigation> navigation, ProviderContainer &container)
{
    auto *page = new OfficialAnnouncementsPage(
        new OfficialAnnouncementsViewModel(OfficialAnnouncementsViewModel::dependenciesFrom(container)),
        container.read(imageLoaderProvider).get());
    // The callback holds the page as a raw pointer, which relies on the view model being the
    // page's child.
    page->m_viewModel->setErrorToast(
        [page](const QString &message) { NuvoToast::show(page, message, NuvoToastType::Error); });
    // The QPointer turns null once the navigation is destroyed, and clicks are then ignored.
    page->setOpenAnnouncement([navigation](qint64 id) {
        if (navigation)
            fireAndForget(navigation->push(AppRoutes::announcementDetailPath(id)));
    });
    return page;
}
