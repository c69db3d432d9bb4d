/*
 * Shows the user's reports as a paged list of cards, or a notice once the session has changed. The
 * view model supplies the paged store, the list draws it by asking recordCard() for a widget per
 * record, and load failures appear in a strip above the list. Store changes and view model changes
 * both end in renderStatus(), which reads the current state afresh. A session identity change goes
 * to the view model first and reaches the page through its subscription. Tapping a card pushes the
 * path of that report's result, which the second route registered here turns into a page.
 */
#include "pages/report/my_reports_page.h"

#include "api/report/report_record.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_paged_list.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/report/report_result_page.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/paging/paged_store.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/report/my_reports_view_model.h"
#include "viewmodels/report/report_result_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

MyReportsPage::MyReportsPage(ProviderContainer &container, std::unique_ptr<MyReportsViewModel> viewModel,
    PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_viewModel(std::move(viewModel))
{
    const MineStyle &style = MineStyle::standard();
    setObjectName(QStringLiteral("my-reports-page"));
    m_stack = new QStackedWidget;
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The strip shares a layout with the list, so rows already loaded stay visible below the
    // message when a later page fails.
    m_error = new QWidget;
    m_error->setObjectName(QStringLiteral("my-reports-error"));
    auto *errorLayout = new QVBoxLayout(m_error);
    errorLayout->setContentsMargins(16, 12, 16, 4);
    m_errorText = new NuvoLabel;
    m_errorText->setObjectName(QStringLiteral("my-reports-error-text"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.danger)));
    errorLayout->addWidget(m_errorText);
    m_retry = new QPushButton(QStringLiteral("重试"));
    m_retry->setObjectName(QStringLiteral("my-reports-retry"));
    NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Text);
    errorLayout->addWidget(m_retry, 0, Qt::AlignCenter);
    contentLayout->addWidget(m_error);
    connect(m_retry, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->reload()); });

    NuvoPagedListOptions<ReportRecord> options;
    options.store = m_viewModel->store();
    options.itemBuilder = [this](const ReportRecord &record) { return recordCard(record); };
    options.emptyLabel = MyReportsViewModel::kEmpty;
    // Failures are reported by the strip above, so the list is told not to show them a second
    // time.
    options.showFailures = false;
    options.padding = QMargins(0, 8, 0, 8);
    auto *list = new NuvoPagedList<ReportRecord>(std::move(options));
    list->setObjectName(QStringLiteral("my-reports-list"));
    m_list = list;
    contentLayout->addWidget(list, 1);
    // Added first, so it has index 0, which renderStatus() relies on to bring the list back.
    m_stack->addWidget(content);

    m_notice = new NuvoLabel(MyReportsViewModel::kSessionChanged);
    m_notice->setObjectName(QStringLiteral("my-reports-session-changed"));
    static_cast<QLabel *>(m_notice)->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_notice);

    MineDetailScaffoldOptions frame;
    frame.title = QStringLiteral("我的举报");
    frame.body = m_stack;
    frame.key = QStringLiteral("my-reports-scaffold");
    auto *scaffold = new MineDetailScaffold(std::move(frame));
    // Pops only while this page is the current one; otherwise a late back press would remove
    // whichever page lies on top.
    scaffold->setBackAction([this] {
        if (m_navigation && m_navigation->isCurrent(this))
            m_navigation->pop();
    });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scaffold);

    connect(&list->store(), &PagedStore::changed, this, &MyReportsPage::renderStatus);
    container.listen(this, sessionIdentityProvider,
        [this](const SessionIdentity &identity) { m_viewModel->sessionIdentityChanged(identity); });
    // The state argument is ignored because renderStatus() reads the view model and the store
    // itself, which lets one method serve both sources.
    m_viewModel->subscribe(this, [this](const MyReportsState &) { renderStatus(); });
}

MyReportsPage::~MyReportsPage() = default;

void MyReportsPage::renderStatus()
{
    // A changed session outranks everything else: the notice covers list and strip, and their
    // contents are left as they were.
    if (m_viewModel->state().sessionChanged) {
        m_stack->setCurrentWidget(m_notice);
        return;
    }
    m_stack->setCurrentIndex(0);
    const PagedStore &store = m_list->store();
    // Either the first page or a later one can fail. When both flags are set, the first page's
    // error supplies the text.
    const bool failed = store.firstPageFailed() || store.lastPageFailed();
    m_error->setVisible(failed);
    if (failed)
        m_errorText->setText(MyReportsViewModel::failureText(
            store.firstPageFailed() ? store.firstPageError() : store.lastPageError()));
    // Disabled while the first page loads, so repeated clicks cannot start further reloads.
    m_retry->setEnabled(!store.firstPageLoading());
}

QWidget *MyReportsPage::recordCard(const ReportRecord &record)
{
    MineSettingRowOptions row;
    row.title = QStringLiteral("举报编号 ") + QString::number(record.id);
    row.value = record.statusLabel();
    row.key = QStringLiteral("my-reports-row-%1").arg(record.id);
    // The tap comes long after this call, when the record reference may be gone, so the callback
    // keeps a copy of the id and a guarded pointer to the page.
    const qint64 id = record.id;
    const QPointer<MyReportsPage> self(this);
    row.onTap = [self, id] {
        if (self && self->m_navigation)
            fireAndForget(GuardedNavigation::pushGuarded(
                self->m_navigation->navigatorOf(self), MyReportsViewModel::resultPath(id)));
    };
    MineSectionCardOptions card;
    card.children = { new MineSettingRow(row) };
    card.margin = QMargins(16, 6, 16, 6);
    return new MineSectionCard(card);
}

void MyReportsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The builders run after this function has returned, so they hold copies: a guarded navigation
    // pointer and a plain container pointer. The container must therefore outlive the registered
    // routes.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/mine/reports"),
        [navigation, providers](const RouteState &) -> QWidget * {
            return new MyReportsPage(*providers, std::make_unique<MyReportsViewModel>(*providers), navigation);
        });
    router.registerPage(QStringLiteral("/mine/reports/:report_id"), [navigation, providers](const RouteState &state) -> QWidget * {
        const std::optional<qint64> id = state.integerId(QStringLiteral("report_id"));
        // Without a usable integer in the path, no result page is built.
        if (!id)
            return nullptr;
        return new ReportResultPage(std::make_unique<ReportResultViewModel>(*providers, *id), navigation);
    });
}
