/*
 * Switches one widget between loading, content and message views. The constructor picks one of two
 * layouts for good: a stack that shows a single view, or, with keepsContent, a column in which
 * status lines come and go under the content. Only one of m_stack and m_column is ever set, and
 * the other methods branch on that. View changes go through showView, which also records the
 * status that later replacements of a page's own views consult.
 */
#include "components/common/async_body.h"

#include "components/common/async_body_notice.h"

#include <QStackedLayout>
#include <QVBoxLayout>

AsyncBody::AsyncBody(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("async-body"));
    const auto form = m_options.keepsContent ? AsyncBodyNotice::Form::Line : AsyncBodyNotice::Form::Page;
    m_loading = new AsyncBodyNotice(true, form, this);
    m_loading->setObjectName(QStringLiteral("async-body-loading"));
    m_loading->setMessage(m_options.loadingText);
    m_message = new AsyncBodyNotice(false, form, this);
    m_message->setObjectName(QStringLiteral("async-body-message"));
    connect(m_message, &AsyncBodyNotice::actionTriggered, this, &AsyncBody::retryRequested);
    if (m_options.keepsContent) {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
        m_column->addWidget(m_loading);
        m_column->addWidget(m_message);
        // Without content the line sits at the top.
        m_column->addStretch(0);
    } else {
        m_stack = new QStackedLayout(this);
        m_stack->addWidget(m_loading);
        m_stack->addWidget(m_message);
    }
    showLoading();
}

QWidget *AsyncBody::currentView() const
{
    return m_stack ? m_stack->currentWidget() : m_shown;
}

void AsyncBody::showView(QWidget *view, Status status)
{
    m_status = status;
    if (m_stack) {
        m_stack->setCurrentWidget(view);
        return;
    }
    // In the column only the lines are toggled; the content is left visible whichever view is
    // asked for.
    m_shown = view;
    m_loading->setVisible(view == m_loading);
    m_message->setVisible(view == m_message);
    for (QWidget *own : { m_ownLoading.data(), m_ownError.data() }) {
        if (own)
            own->setVisible(view == own);
    }
}

void AsyncBody::takeOwnView(QPointer<QWidget> &slot, QWidget *view)
{
    // Handing in the same view again must not delete it.
    if (slot == view)
        return;
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = view;
    if (!view)
        return;
    if (m_stack) {
        m_stack->addWidget(view);
    } else {
        // Above the stretch that keeps the lines at the top.
        m_column->insertWidget(m_column->count() - 1, view);
        view->hide();
    }
}

void AsyncBody::setLoadingView(QWidget *view)
{
    takeOwnView(m_ownLoading, view);
    // Swaps the view on screen at once if loading is showing; otherwise the new view waits for the
    // next showLoading.
    if (m_status == Status::loading)
        showLoading();
}

void AsyncBody::setErrorView(QWidget *view)
{
    takeOwnView(m_ownError, view);
    // Goes through setStatus because no error text is at hand here; the standard message view
    // keeps the text it was last given.
    if (m_status == Status::error)
        setStatus(Status::error);
}

void AsyncBody::showLoading()
{
    showView(m_ownLoading ? m_ownLoading.data() : m_loading, Status::loading);
}

void AsyncBody::showContent(QWidget *content)
{
    if (content != m_content) {
        if (m_content) {
            if (m_stack)
                m_stack->removeWidget(m_content);
            else
                m_column->removeWidget(m_content);
            // The old content may be running the signal that brought the new one.
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = content;
        if (content && m_stack) {
            m_stack->addWidget(content);
        } else if (content) {
            // Stretch factor 1 against the trailing stretch's 0 gives the content the spare
            // height.
            m_column->insertWidget(0, content, 1);
            content->show();
        }
    }
    // With no content, or one deleted elsewhere, the status stays as it was.
    if (m_content)
        showView(m_content, Status::data);
}

void AsyncBody::showError(const QString &text)
{
    if (m_ownError) {
        showView(m_ownError, Status::error);
        return;
    }
    m_message->setMessage(
        text, m_options.offersRetry ? m_options.retryLabel : QString(), m_options.filledRetry, m_options.errorIcon);
    showView(m_message, Status::error);
}

void AsyncBody::showNotice(const QString &text)
{
    // Passing no action label also hides a retry button left by an earlier error.
    m_message->setMessage(text);
    showView(m_message, Status::data);
}

void AsyncBody::setStatus(Status status)
{
    switch (status) {
    case Status::loading:
        showLoading();
        return;
    case Status::data:
        showContent(m_content);
        return;
    case Status::error:
        showView(m_ownError ? m_ownError.data() : m_message, Status::error);
        return;
    }
}
