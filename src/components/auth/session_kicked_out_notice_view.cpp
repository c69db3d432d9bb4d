#include "components/auth/session_kicked_out_notice_view.h"

#include "components/auth/auth_style.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/clock.h"

#include <QVBoxLayout>

SessionKickedOutNoticeView::SessionKickedOutNoticeView(QWidget *child, ProviderContainer &container, QWidget *parent)
    : SessionKickedOutNoticeView(child, container, Clock::system(), parent)
{
}

SessionKickedOutNoticeView::SessionKickedOutNoticeView(
    QWidget *child, ProviderContainer &container, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("session-kicked-out-notice"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setChild(child);

    // Losing focus to another window is not leaving the foreground; hidden, suspended or minimised is.
    AppForeground &foreground = AppForeground::instance();
    m_foreground = foreground.isInForeground();
    connect(&foreground, &AppForeground::resumed, this, [this] { setForeground(true); });
    connect(&foreground, &AppForeground::wentToBackground, this, [this] { setForeground(false); });
    m_container.listen(this, sessionKickedOutNoticeProvider, [this](const auto &...) { rebuild(); });
    m_container.listen(this, sessionStoreProvider, [this](const auto &...) { rebuild(); });
    rebuild();
}

SessionKickedOutNoticeView::~SessionKickedOutNoticeView()
{
    // Toasts must not stay suppressed by a notice that no longer exists.
    if (m_notice)
        NuvoToast::setSystemNoticeActive(false);
}

void SessionKickedOutNoticeView::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (child) {
        layout()->addWidget(child);
        if (m_notice)
            m_notice->raise();
    }
}

void SessionKickedOutNoticeView::setForeground(bool foreground)
{
    if (foreground == m_foreground)
        return;
    m_foreground = foreground;
    rebuild();
}

void SessionKickedOutNoticeView::rebuild()
{
    const std::optional<qint64> generation = m_container.read(sessionKickedOutNoticeProvider);
    const SessionState session = m_container.read(sessionStoreProvider);
    // A new sign-in (a new generation) hides an old notice; a signed-out app keeps it.
    const bool shows = m_foreground && generation && !(session.isAuthenticated() && session.generation != *generation);
    if (!shows) {
        hideNotice();
        NuvoToast::setSystemNoticeActive(false);
        return;
    }
    NuvoToast::activateSystemNotice();
    showNotice(*generation);
}

void SessionKickedOutNoticeView::showNotice(qint64 generation)
{
    if (m_notice && m_shownGeneration == generation)
        return;
    hideNotice();
    const AuthStyle &style = AuthStyle::standard();
    auto *notice = new NuvoToastMessage(QString::fromUtf8(kMessage), NuvoToastType::Warning,
        style.kickedOutNoticeDuration, this, &m_clock);
    notice->setObjectName(QStringLiteral("session-kicked-out-notice-%1").arg(generation));
    connect(notice, &NuvoToastMessage::dismissed, this, [this, generation] {
        // Clears only the generation it showed; the listener then hides it and releases the toasts.
        m_container.read(sessionKickedOutNoticeProvider.notifier())->dismiss(generation);
    });
    m_notice = notice;
    m_shownGeneration = generation;
    notice->show();
    notice->raise();
}

void SessionKickedOutNoticeView::hideNotice()
{
    if (m_notice) {
        m_notice->hide();
        m_notice->deleteLater();
    }
    m_notice = nullptr;
    m_shownGeneration.reset();
}
