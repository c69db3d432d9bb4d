#include "components/common/async_body.h"

#include "components/common/async_body_notice.h"

#include <QStackedLayout>

AsyncBody::AsyncBody(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("async-body"));
    m_stack = new QStackedLayout(this);
    m_loading = new AsyncBodyNotice(true, this);
    m_loading->setObjectName(QStringLiteral("async-body-loading"));
    m_loading->setMessage(m_options.loadingText);
    m_message = new AsyncBodyNotice(false, this);
    m_message->setObjectName(QStringLiteral("async-body-message"));
    connect(m_message, &AsyncBodyNotice::actionTriggered, this, &AsyncBody::retryRequested);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_message);
    showLoading();
}

QWidget *AsyncBody::currentView() const
{
    return m_stack->currentWidget();
}

void AsyncBody::showView(QWidget *view, Status status)
{
    m_status = status;
    m_stack->setCurrentWidget(view);
}

void AsyncBody::showLoading()
{
    showView(m_loading, Status::loading);
}

void AsyncBody::showContent(QWidget *content)
{
    if (content != m_content) {
        if (m_content) {
            m_stack->removeWidget(m_content);
            // The old content may be running the signal that brought the new one.
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = content;
        if (content)
            m_stack->addWidget(content);
    }
    if (m_content)
        showView(m_content, Status::data);
}

void AsyncBody::showError(const QString &text)
{
    m_message->setMessage(
        text, m_options.offersRetry ? m_options.retryLabel : QString(), m_options.filledRetry, m_options.errorIcon);
    showView(m_message, Status::error);
}

void AsyncBody::showNotice(const QString &text)
{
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
        showView(m_message, Status::error);
        return;
    }
}
