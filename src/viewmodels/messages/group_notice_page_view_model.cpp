/*
 * Stands between the notice screen and whichever controller is current. Published states come in
 * through setNotices, which decides whether the old list stays visible, while user actions look
 * the controller up again on each call and do nothing without one. Decisions run as keyed actions
 * that end in a toast; page loads and retries are started without waiting for them.
 */
#include "viewmodels/messages/group_notice_page_view_model.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "viewmodels/messages/group_notice_controller.h"

#include <chrono>

namespace {

// Rethrows the stored error to learn its type; a null pointer or any exception other than an
// ApiException counts as not cancelled.
bool groupNoticeWasCancelled(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.type() == ApiExceptionType::cancelled;
    } catch (...) {
    }
    return false;
}

} // namespace

GroupNoticePageViewModel::GroupNoticePageViewModel(Dependencies dependencies, QObject *parent)
    // Each application has its own decision; a tap on another card is never refused for the first one.
    : ScreenStateHolder(GroupNoticePageState {}, dependencies.identity, std::chrono::milliseconds(0), {}, parent)
    , m_deps(std::move(dependencies))
{
}

// The old list stays only if the incoming value is loading without data, a list is shown and its
// identity equals the present one. For example, a reload for the same user wraps the shown value
// in a loading one, while after an account switch the bare loading value replaces it.
void GroupNoticePageViewModel::setNotices(const AsyncValue<GroupNoticeState> &notices)
{
    GroupNoticePageState next;
    const AsyncValue<GroupNoticeState> &shown = state().notices;
    // A reload of the same session keeps the list on screen until the new state arrives.
    if (notices.isLoading() && !notices.hasValue() && shown.hasValue() && m_deps.identity
        && shown.value().sessionKey.identity == m_deps.identity())
        next.notices = AsyncValue<GroupNoticeState>::loading(shown);
    else
        next.notices = notices;
    setState(std::move(next));
}

QCoro::Task<void> GroupNoticePageViewModel::refresh()
{
    // Comes before the controller lookup, so the management notices reload even when there is no
    // controller.
    if (m_deps.bumpManagementRefresh)
        m_deps.bumpManagementRefresh();
    GroupNoticeController *controller = m_deps.controller ? m_deps.controller() : nullptr;
    if (!controller)
        co_return;
    auto refreshing = controller->refreshAll();
    co_await std::move(refreshing);
}

QCoro::Task<void> GroupNoticePageViewModel::decide(ManagedGroupApplicationNotice notice, QString decision)
{
    auto running = runKeyedAction(
        notice.processingKey(),
        [this, notice, decision](ScreenAction &action) -> QCoro::Task<void> {
            // Looked up when the action runs, since an invalidation may have replaced the
            // controller.
            GroupNoticeController *controller = m_deps.controller ? m_deps.controller() : nullptr;
            if (!controller)
                co_return;
            const bool done = co_await action.wait(controller->decideApplication(notice, decision));
            if (done && m_deps.toast)
                m_deps.toast(decision == QLatin1String("approve") ? kApprovedText : kRejectedText);
        },
        [this](const ScreenActionFailure &failure) {
            // A decision cancelled by the closing screen shows nothing.
            if (!groupNoticeWasCancelled(failure.error))
                showActionError(failure.message);
        },
        kFailedText);
    (void)co_await std::move(running);
}

void GroupNoticePageViewModel::loadMore(GroupNoticeSection section)
{
    // Nothing here awaits the task; the outcome reaches the screen through the state passed to
    // setNotices.
    if (GroupNoticeController *controller = m_deps.controller ? m_deps.controller() : nullptr)
        fireAndForget(controller->loadMore(section));
}

void GroupNoticePageViewModel::retry(GroupNoticeSection section)
{
    if (GroupNoticeController *controller = m_deps.controller ? m_deps.controller() : nullptr)
        fireAndForget(controller->retrySection(section));
}

// Without a toast sink the message is dropped silently.
void GroupNoticePageViewModel::showActionError(const QString &message)
{
    if (m_deps.toast)
        m_deps.toast(message);
}
