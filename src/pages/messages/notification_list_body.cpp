/*
 * Switches a screen frame's body between spinner, error, empty view and list. The first two come
 * from the frame's AsyncBody; the other two sit in a stack that is the AsyncBody's single content
 * widget. The owner calls a show method for each state and answers retryRequested by loading
 * again.
 */
#include "pages/messages/notification_list_body.h"

#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_screen_frame.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QWidget>

// The frame is the QObject parent and so deletes this object.
NotificationListBody::NotificationListBody(NuvoScreenFrame *frame, QString errorText, QWidget *empty, QWidget *list)
    : QObject(frame)
    , m_errorText(std::move(errorText))
    , m_empty(empty)
    , m_list(list)
{
    AsyncBody::Options options;
    options.retryLabel = QStringLiteral("重新加载");
    options.filledRetry = true;
    m_body = frame->asyncBody(options);
    if (QPushButton *retry = m_body->messageView()->actionButton())
        retry->setObjectName(QStringLiteral("notification-retry"));
    connect(m_body, &AsyncBody::retryRequested, this, &NotificationListBody::retryRequested);
    // The empty view and the list are both the body's content, so switching between them keeps the list.
    m_content = new QWidget;
    m_contentStack = new QStackedLayout(m_content);
    m_contentStack->addWidget(m_empty);
    m_contentStack->addWidget(m_list);
}

void NotificationListBody::showLoading()
{
    m_body->showLoading();
}

void NotificationListBody::showFailure()
{
    m_body->showError(m_errorText);
}

void NotificationListBody::showEmpty()
{
    showContent(m_empty);
}

void NotificationListBody::showList()
{
    showContent(m_list);
}

void NotificationListBody::showContent(QWidget *view)
{
    // Picks the view inside the stack first, so the body never reveals the one shown before.
    m_contentStack->setCurrentWidget(view);
    m_body->showContent(m_content);
}

// Looks through the content widget, so callers get the empty view or the list and not their
// container.
QWidget *NotificationListBody::currentView() const
{
    QWidget *shown = m_body->currentView();
    return shown == m_content ? m_contentStack->currentWidget() : shown;
}
