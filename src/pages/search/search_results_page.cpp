/*
 * Draws the search field, a cancel and a refresh button above a tab view, and keeps them in step
 * with one results view model. That view model holds the current keyword and scope; tabs read both
 * when they are created, and the tab view reports page changes back into it. A submitted text goes
 * through the guard to the view model first, and the stored keyword then travels to the field and
 * to the tabs built so far. The route factory at the end supplies the view model and the function
 * that makes each tab's holder.
 */
#include "pages/search/search_results_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_toast.h"
#include "components/search/search_field.h"
#include "components/search/search_style.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/search/search_results_tab.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/search/search_results_tab_view_model.h"
#include "viewmodels/search/search_results_view_model.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

SearchResultsPage::SearchResultsPage(
    ProviderContainer &container, PageNavigation *navigation, std::unique_ptr<SearchResultsViewModel> viewModel,
    TabHolder tabHolder, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
    , m_viewModel(std::move(viewModel))
    , m_tabHolder(std::move(tabHolder))
{
    const SearchStyle &s = SearchStyle::standard();
    setObjectName(QStringLiteral("search-results-page"));
    // One null slot per scope must exist before the tab view is created, because its builder
    // writes to m_built[index] and QList cannot assign past its end.
    for (int i = 0; i < searchScope::all().size(); ++i)
        m_built.append(nullptr);

    auto *header = new QWidget;
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, s.surface);
    header->setPalette(white);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(s.pageInset, 10, 4, 10);
    headerLayout->setSpacing(4);
    m_field = new SearchField(QStringLiteral("搜索UP主、内容、社区"), header);
    m_field->setText(m_viewModel->state().keyword);
    headerLayout->addWidget(m_field, 1);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("search-results-cancel"));
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Text);
    headerLayout->addWidget(cancel);
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("search-results-refresh"));
    refresh->setToolTip(QStringLiteral("刷新结果"));
    refresh->setAutoRaise(true);
    refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, s.ink, s.iconSize));
    headerLayout->addWidget(refresh);
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, NuvoScreenFrameOptions::underTopBar(header, s.pageBackground));

    QStringList labels;
    for (const SearchScope each : searchScope::all())
        labels.append(searchScope::label(each));
    // The builder and the scope callback can be called after construction, so they hold a guarded
    // pointer and do nothing once the page is gone.
    const QPointer<SearchResultsPage> self(this);
    m_tabs = new NuvoSecondaryTabView(
        labels,
        [self](int index) -> QWidget * {
            if (!self)
                return nullptr;
            const SearchScope tabScope = searchScope::all().value(index);
            // The keyword is read at build time, not captured: if the page opened with "a" and "b"
            // was searched since, a tab first shown now starts with "b".
            auto holder = self->m_tabHolder(self->m_viewModel->state().keyword, tabScope);
            auto *tab = new SearchResultsTab(self->m_container, self->m_navigation, std::move(holder), [self](SearchScope target) {
                if (self)
                    self->switchScope(target);
            });
            self->m_built[index] = tab;
            return tab;
        },
        searchScope::indexOf(m_viewModel->state().scope));
    frame->setBody(m_tabs);

    // Keeps the view model's scope equal to the visible tab, which the refresh button relies on to
    // find the tab to reload.
    connect(m_tabs, &NuvoSecondaryTabView::currentChanged, this,
        [this](int index) { m_viewModel->setScope(searchScope::all().value(index)); });
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (SearchResultsTab *visible = tab(m_viewModel->state().scope))
            visible->reload();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // When pop() reports that it did not leave the page, the search page is opened instead, so
        // cancel still leads somewhere.
        if (m_navigation && !m_navigation->pop())
            m_navigation->go(QStringLiteral("/search"));
    });
    connect(m_field, &SearchField::submitted, this, [this](const QString &text) { fireAndForget(submit(text)); });
}

SearchResultsPage::~SearchResultsPage() = default;

SearchResultsTab *SearchResultsPage::tab(SearchScope scope) const
{
    // value() gives null for an index outside the list as well as for a tab not built yet, so
    // callers need just one null check.
    return m_built.value(searchScope::indexOf(scope));
}

void SearchResultsPage::switchScope(SearchScope scope)
{
    // The view model's scope is not set here; it follows through the currentChanged handler.
    m_tabs->controller()->animateToPage(searchScope::indexOf(scope));
}

QCoro::Task<void> SearchResultsPage::submit(QString text)
{
    const QPointer<SearchResultsPage> self(this);
    auto running = m_guard.run([self, text] {
        if (!self)
            return;
        try {
            // A false result means there is nothing to apply, so the field and the tabs keep their
            // present keyword.
            if (!self->m_viewModel->submit(text))
                return;
        } catch (...) {
            NuvoToast::show(self, QStringLiteral("搜索暂时失败，请重试"), NuvoToastType::Error);
            return;
        }
        // Read back from the view model instead of reusing the text, so the field and the tabs
        // show exactly what it stored.
        const QString keyword = self->m_viewModel->state().keyword;
        self->m_field->setText(keyword);
        // Slots still null are skipped without loss, since those tabs take the keyword from the
        // view model when they are built.
        for (const QPointer<SearchResultsTab> &built : self->m_built) {
            if (built)
                built->setKeyword(keyword);
        }
    });
    (void)co_await std::move(running);
}

void SearchResultsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    // Both lambdas copy this pointer, not the container, so the container must live as long as the
    // router can build this page.
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/search/results"), [navigation, providers](const RouteState &state) -> QWidget * {
        return new SearchResultsPage(*providers, navigation,
            SearchResultsViewModel::create(*providers, state.queryValue(QStringLiteral("keyword")).value_or(QString()),
                searchScope::fromApiValue(state.queryValue(QStringLiteral("scope")).value_or(QString()))),
            [providers](const QString &keyword, SearchScope scope) {
                return std::make_unique<SearchResultsTabViewModel>(*providers, keyword, scope);
            });
    });
}
