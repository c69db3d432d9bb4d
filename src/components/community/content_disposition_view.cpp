#include "components/community/content_disposition_view.h"

#include "api/community/community_moderation_providers.h"
#include "api/community/moderation_case.h"
#include "components/community/content_disposition_body.h"
#include "providers/provider_container.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/mine/help_feedback_args.h"

#include <QStackedLayout>

ContentDispositionView::ContentDispositionView(ProviderContainer &container, qint64 postId, QWidget *fallback,
    std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_postId(postId)
    , m_onChanged(std::move(onChanged))
    , m_fallback(fallback)
{
    setObjectName(QStringLiteral("content-disposition-view"));
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(m_fallback);
    container.listen(
        this, contentDispositionProvider(postId),
        [this](const AsyncValue<std::optional<ModerationCase>> &value) {
            // Loading and failures read as "no case": the fallback stays.
            const bool found = !value.isLoading() && !value.hasError() && value.hasValue() && value.value();
            showCase(found ? value.value() : std::nullopt);
        },
        true);
}

ContentDispositionView::~ContentDispositionView() = default;

ContentDispositionBody *ContentDispositionView::body() const
{
    return m_body;
}

void ContentDispositionView::showCase(const std::optional<ModerationCase> &found)
{
    if (!found) {
        m_stack->setCurrentWidget(m_fallback);
        if (m_body)
            m_body->deleteLater();
        return;
    }
    if (m_body && m_body->moderationCase() == *found) {
        m_stack->setCurrentWidget(m_body);
        return;
    }
    if (m_body)
        m_body->deleteLater();
    auto *body = new ContentDispositionBody(*found);
    m_body = body;
    m_stack->addWidget(body);
    m_stack->setCurrentWidget(body);
    connect(body, &ContentDispositionBody::refreshRequested, this, &ContentDispositionView::refresh);
    connect(body, &ContentDispositionBody::disputeRequested, this, &ContentDispositionView::disputeRequested);
}

void ContentDispositionView::refresh()
{
    m_container.invalidate(contentDispositionProvider(m_postId));
    if (m_onChanged)
        m_onChanged();
}

QCoro::Task<void> ContentDispositionView::openDispute(QPointer<RouteNavigator> navigator, QString prefix)
{
    HelpFeedbackArgs args;
    args.prefix = std::move(prefix);
    args.initialType = FeedbackType::serviceSuggestion;
    auto pushing = GuardedNavigation::pushGuarded(navigator, QStringLiteral("/mine/help"), QVariant::fromValue(args));
    co_await std::move(pushing);
}
