/*
 * Wraps a page and lays a notice over it while the view model holds a generation and the
 * application is in the foreground. Changes of the model and of the foreground both lead to
 * rebuild(), which shows or hides the notice and switches the suppression of other toasts along
 * with it. A dismissed notice is reported to the model instead of being hidden on the spot, so the
 * model's state stays the one source of what shows.
 */
#include "components/auth/session_kicked_out_notice_view.h"

#include "components/auth/auth_style.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "platform/lifecycle/app_foreground.h"
#include "utils/clock.h"
#include "viewmodels/auth/session_kicked_out_notice_view_model.h"

#include <QVBoxLayout>

SessionKickedOutNoticeView::SessionKickedOutNoticeView(
    QWidget *child, std::shared_ptr<SessionKickedOutNoticeViewModel> model, QWidget *parent)
    : SessionKickedOutNoticeView(child, std::move(model), Clock::system(), parent)
{
}

SessionKickedOutNoticeView::SessionKickedOutNoticeView(
    QWidget *child, std::shared_ptr<SessionKickedOutNoticeViewModel> model, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("session-kicked-out-notice"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setChild(child);

    // Losing focus to another window is not leaving the foreground; hidden, suspended or minimised is.
    AppForeground &foreground = AppForeground::instance();
    // Read directly because the signals below tell only of later changes; the rebuild at the end
    // then shows a notice that was already waiting.
    m_foreground = foreground.isInForeground();
    connect(&foreground, &AppForeground::resumed, this, [this] { setForeground(true); });
    connect(&foreground, &AppForeground::wentToBackground, this, [this] { setForeground(false); });
    connect(m_model.get(), &StateHolderBase::stateChanged, this, &SessionKickedOutNoticeView::rebuild);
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
    // m_child is a QPointer, so a page that was deleted elsewhere reads as null here and is not
    // deleted twice.
    delete m_child;
    m_child = child;
    if (child) {
        layout()->addWidget(child);
        // A newly added child is stacked above its siblings and would cover the notice.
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
    // The holder already dropped a notice of an older generation than the session's.
    const std::optional<qint64> generation = m_model->state();
    // Going to the background hides the notice but leaves the generation in the model, so on
    // return a still valid notice is built anew with its full duration.
    const bool shows = m_foreground && generation;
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
    // A repeated state change for the same generation keeps the widget, so its display is not
    // started over. Another generation, say 7 after 6, replaces it.
    if (m_notice && m_shownGeneration == generation)
        return;
    hideNotice();
    const AuthStyle &style = AuthStyle::standard();
    auto *notice = new NuvoToastMessage(QString::fromUtf8(kMessage), NuvoToastType::Warning,
        style.kickedOutNoticeDuration, this, &m_clock);
    notice->setObjectName(QStringLiteral("session-kicked-out-notice-%1").arg(generation));
    connect(notice, &NuvoToastMessage::dismissed, this, [this, generation] {
        // Clears only the generation it showed; the listener then hides it and releases the toasts.
        m_model->dismiss(generation);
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
        // Deletion is deferred because this can run inside the notice's own dismissed signal, by
        // way of the model and rebuild(); deleting at once would destroy the sender while it is
        // still emitting.
        m_notice->deleteLater();
    }
    m_notice = nullptr;
    m_shownGeneration.reset();
}
