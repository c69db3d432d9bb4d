#include "pages/share/share_deep_link_page.h"

#include "api/share/share_repository_providers.h"
#include "async/fire_and_forget.h"
#include "components/common/async_body_style.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/navigation/route_state.h"
#include "routes/router_providers.h"
#include "viewmodels/share/share_deep_link_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The gap between the failure text and the retry button.
constexpr int kShareDeepLinkRetryGap = 12;

} // namespace

ShareDeepLinkPage::ShareDeepLinkPage(ShareDeepLinkViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("share-deep-link-page"));
    m_viewModel->setParent(this);
    const AsyncBodyStyle &style = AsyncBodyStyle::standard();
    auto *appBar = new NuvoSecondaryAppBar(QStringLiteral("打开分享内容"), this);
    appBar->setLeadingTooltip(QStringLiteral("返回"));
    connect(appBar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        if (m_back)
            m_back();
    });

    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.spinner), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);

    m_failure = new QWidget;
    auto *failureColumn = new QVBoxLayout(m_failure);
    failureColumn->setContentsMargins(style.sideInset, 0, style.sideInset, 0);
    failureColumn->addStretch(1);
    auto *text = new QLabel(QStringLiteral("内容暂不可用"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(style.text.font);
    text->setStyleSheet(style.text.styleSheet());
    failureColumn->addWidget(text);
    failureColumn->addSpacing(kShareDeepLinkRetryGap);
    m_retry = new QPushButton(QStringLiteral("重试"));
    m_retry->setObjectName(QStringLiteral("share-deep-link-retry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setMaximumWidth(style.filledActionMaxWidth);
    NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Filled);
    // Centred: the spacers take only what the button, up to its maximum width, leaves.
    auto *retryRow = new QHBoxLayout;
    retryRow->addStretch(0);
    retryRow->addWidget(m_retry, 1);
    retryRow->addStretch(0);
    failureColumn->addLayout(retryRow);
    failureColumn->addStretch(1);
    connect(m_retry, &QPushButton::clicked, this, [this] { startResolve(); });

    auto *bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    m_body->addWidget(loading);
    m_body->addWidget(m_failure);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(appBar);
    column->addWidget(bodyHost, 1);
    connect(m_viewModel, &ShareDeepLinkViewModel::failedChanged, this, [this] { showFailure(); });
}

bool ShareDeepLinkPage::showsFailure() const
{
    return m_body->currentWidget() == m_failure;
}

void ShareDeepLinkPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the resolution may replace this page at once.
    const QPointer<ShareDeepLinkPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->startResolve();
    });
}

void ShareDeepLinkPage::startResolve()
{
    fireAndForget(m_viewModel->resolve());
}

void ShareDeepLinkPage::showFailure()
{
    if (m_viewModel->failed())
        m_body->setCurrentWidget(m_failure);
}

void ShareDeepLinkPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/s/:share_token"), [owner, providers](const RouteState &state) -> QWidget * {
        ShareDeepLinkViewModel::Dependencies deps;
        deps.repository = providers->read(shareRepositoryProvider);
        deps.session = [providers] { return providers->read(sessionStoreProvider); };
        deps.pendingShareLink = providers->read(pendingShareLinkProvider);
        deps.go = [owner](const QString &location) {
            if (owner)
                owner->go(location);
        };
        deps.replace = [owner](const QString &location, const QVariant &extra) {
            if (owner)
                owner->replace(location, extra);
        };
        auto *viewModel = new ShareDeepLinkViewModel(state.pathParameter(QStringLiteral("share_token")).value_or(QString()), std::move(deps));
        auto *page = new ShareDeepLinkPage(viewModel);
        page->setBackAction([owner, page] {
            if (owner && owner->currentPage() == page)
                owner->pop();
        });
        return page;
    });
}
