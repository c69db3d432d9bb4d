/*
 * Shows a moderation case in place of a fallback widget whenever the model delivers one, using a
 * stacked layout. Each answer from the model arrives in showCase, which builds, keeps or drops the
 * case body and picks the visible page. The body's signals lead back out: a refresh goes to the
 * model and is then announced, a dispute is passed on as it is. openDispute is static and touches
 * none of that state.
 */
#include "components/community/content_disposition_view.h"

#include "components/community/content_disposition_body.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/community/content_disposition_view_model.h"
#include "viewmodels/mine/help_feedback_args.h"

#include <QStackedLayout>

ContentDispositionView::ContentDispositionView(
    std::shared_ptr<ContentDispositionViewModel> model, QWidget *fallback, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_fallback(fallback)
{
    setObjectName(QStringLiteral("content-disposition-view"));
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(m_fallback);
    // Subscribed last, since showCase needs the stack and its fallback page. Until an answer comes
    // the fallback shows, because a stacked layout makes its first widget current.
    m_model->subscribe(this, [this](const std::optional<ModerationCase> &found) { showCase(found); });
}

ContentDispositionView::~ContentDispositionView() = default;

qint64 ContentDispositionView::postId() const
{
    return m_model->postId();
}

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
    // An equal case keeps the existing body, so a reload that changed nothing rebuilds no widgets.
    if (m_body && m_body->moderationCase() == *found) {
        m_stack->setCurrentWidget(m_body);
        return;
    }
    // Deletion is deferred because the old body may still be emitting refreshRequested when its
    // replacement arrives.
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
    m_model->refresh();
    Q_EMIT statusRefreshed();
}

QCoro::Task<void> ContentDispositionView::openDispute(QPointer<RouteNavigator> navigator, QString prefix)
{
    HelpFeedbackArgs args;
    args.prefix = std::move(prefix);
    args.initialType = FeedbackType::serviceSuggestion;
    auto pushing = GuardedNavigation::pushGuarded(navigator, QStringLiteral("/mine/help"), QVariant::fromValue(args));
    co_await std::move(pushing);
}
