/*
 * Stands between a page with an unsaved draft and the ways out of it. Back and Escape go through
 * requestClose() to the navigation's leave(), and mayLeave() settles the answer, asking if the
 * draft is dirty. render-time calls to show() turn new serials into a toast or the conflict
 * question. The draft is touched solely through its four functions.
 */
#include "pages/mine/mine_draft_page_guard.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_confirm_dialog.h"
#include "utils/page_navigation.h"

#include <QKeyEvent>

MineDraftPageGuard::MineDraftPageGuard(QWidget *page, QPointer<PageNavigation> navigation, Draft draft,
    MineDraftQuestion leave, MineDraftQuestion conflict)
    : m_page(page)
    , m_navigation(std::move(navigation))
    , m_draft(std::move(draft))
    , m_leave(std::move(leave))
    , m_conflict(std::move(conflict))
{
}

void MineDraftPageGuard::standOn(NuvoScreenFrame *frame)
{
    frame->setBackAction([this] { fireAndForget(requestClose()); });
    frame->setRefreshAction([this] { fireAndForget(m_draft.refresh()); });
}

void MineDraftPageGuard::show(quint64 messageSerial, const QString &message, quint64 conflictSerial)
{
    // Serials are compared, not texts: a second render with serial 1 stays quiet, while serial 2
    // shows even the same text again. Both remembered serials start at 0, so 0 shows nothing at
    // first.
    if (messageSerial != m_shownMessage) {
        m_shownMessage = messageSerial;
        NuvoToast::show(m_page, message);
    }
    if (conflictSerial != m_shownConflict) {
        m_shownConflict = conflictSerial;
        fireAndForget(askAboutConflict());
    }
}

QCoro::Task<void> MineDraftPageGuard::askAboutConflict()
{
    // The guard lives as long as its page.
    const QPointer<QWidget> page(m_page);
    auto asking = showMineConfirmDialog(page, m_conflict.confirm, m_conflict.message, m_conflict.title);
    const bool reload = co_await std::move(asking);
    const auto reloadDraft = m_draft.reload;
    if (page && reload)
        co_await reloadDraft();
}

QCoro::Task<void> MineDraftPageGuard::requestClose()
{
    if (m_modalOpen)
        co_return;
    // The router asks mayLeave() before it drops the page.
    if (m_navigation && m_page)
        m_navigation->leave(m_page);
    co_return;
}

QCoro::Task<bool> MineDraftPageGuard::mayLeave()
{
    if (!m_draft.dirty())
        co_return true;
    if (m_modalOpen)
        co_return false;
    const QPointer<QWidget> page(m_page);
    m_modalOpen = true;
    auto asking = showMineConfirmDialog(page, m_leave.confirm, m_leave.message, m_leave.title, true);
    const bool discard = co_await std::move(asking);
    // The page may have gone while the question was open, and the guard with it, so no member may
    // be touched before this check.
    if (!page)
        co_return true;
    m_modalOpen = false;
    if (!discard)
        co_return false;
    m_draft.discard();
    co_return true;
}

bool MineDraftPageGuard::handleKey(QKeyEvent *event)
{
    // Escape counts as handled even when an open question makes requestClose() do nothing.
    if (event->key() == Qt::Key_Escape) {
        fireAndForget(requestClose());
        return true;
    }
    return false;
}
