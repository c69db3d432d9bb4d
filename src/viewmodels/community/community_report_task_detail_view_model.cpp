/*
 * Loads one moderation case and submits the manager's answer to it, publishing each step as a new
 * copy of the screen state. Both coroutines follow the same pattern: copy the state, set a busy
 * flag, wait, check that the object still exists, then read the state afresh before changing it.
 * The session identity taken at construction decides whether a late result may still be shown. A
 * confirmed answer replaces the case and announces a content change for the community on the
 * change bus.
 */
#include "viewmodels/community/community_report_task_detail_view_model.h"

#include "api/client/api_exception.h"
#include "api/community/community_moderation_providers.h"
#include "api/community/community_moderation_repository.h"
#include "platform/http/request_ids.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/community/community_content_change.h"

#include <QPointer>

namespace {

// Rethrows the stored exception to find its type: an API failure with a message gives that
// message, anything else the fallback. The pointer must hold an exception, since rethrowing a null
// one is undefined.
QString reportTaskFailureText(const std::exception_ptr &error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        return failure.message().isEmpty() ? fallback : failure.message();
    } catch (...) {
    }
    return fallback;
}

} // namespace

CommunityReportTaskDetailViewModel::CommunityReportTaskDetailViewModel(
    ProviderContainer &container, qint64 communityId, qint64 caseId)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
    , m_communityId(communityId)
    , m_caseId(caseId)
    , m_session(container.read(sessionIdentityProvider))
    , m_repository(container.read(communityModerationRepositoryProvider))
{
}

CommunityReportTaskDetailViewModel::~CommunityReportTaskDetailViewModel() = default;

bool CommunityReportTaskDetailViewModel::stillCurrent() const
{
    // The live identity is compared as well as the flag, so a change of session is noticed even
    // before sessionIdentityChanged() has been called.
    return !state().sessionChanged && m_container.read(sessionIdentityProvider) == m_session;
}

void CommunityReportTaskDetailViewModel::toast(const QString &message, bool error)
{
    CommunityReportTaskDetailState next = state();
    // Raising the serial makes the state differ even when the text repeats: the same failure twice
    // in a row gives serials 1 and 2.
    ++next.messageSerial;
    next.message = message;
    next.messageIsError = error;
    setState(std::move(next));
}

QCoro::Task<void> CommunityReportTaskDetailViewModel::reload()
{
    if (state().submitting)
        co_return;
    const QPointer<CommunityReportTaskDetailViewModel> self(this);
    // The local copy keeps the repository alive across the wait, even if the view model is
    // destroyed meanwhile.
    const std::shared_ptr<CommunityModerationRepository> repository = m_repository;
    const qint64 communityId = m_communityId;
    const qint64 caseId = m_caseId;
    {
        CommunityReportTaskDetailState next = state();
        next.loading = true;
        next.error.reset();
        setState(std::move(next));
    }
    std::optional<ModerationCase> found;
    std::exception_ptr failure;
    try {
        auto reading = repository->task(communityId, caseId);
        found = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Read again after the wait; writing back a copy taken before it would undo changes made in
    // between.
    CommunityReportTaskDetailState next = state();
    if (stillCurrent()) {
        if (found) {
            next.moderationCase = std::move(found);
        } else {
            // A failed reload also takes away the case shown before, leaving the message in its
            // place.
            next.moderationCase.reset();
            next.error = reportTaskFailureText(failure, kLoadFailed);
        }
    }
    // Cleared even when the result was dropped for a changed session, so the loading mark does not
    // stay on.
    next.loading = false;
    setState(std::move(next));
}

QCoro::Task<void> CommunityReportTaskDetailViewModel::answer(QString action, ReasonAsker askReason)
{
    const CommunityReportTaskDetailState &now = state();
    if (now.submitting || !now.moderationCase || now.moderationCase->status != QStringLiteral("pending")
        || !now.moderationCase->submitAllowed)
        co_return;
    const QPointer<CommunityReportTaskDetailViewModel> self(this);
    {
        // Set before the reason is asked for, so a second tap while the question is open returns
        // at the check above.
        CommunityReportTaskDetailState next = state();
        next.submitting = true;
        setState(std::move(next));
    }
    auto asking = askReason(action == QStringLiteral("hide"));
    const std::optional<ReportTaskAnswerReason> reason = co_await std::move(asking);
    if (!self)
        co_return;
    if (reason && stillCurrent()) {
        // Identifies the answer by its parts: "hide" with code c1 and no note gives
        // "hide|c1|null", while an empty note gives "hide|c1|".
        const QString intent = QStringList { action, reason->code, reason->note.value_or(QStringLiteral("null")) }
                                   .join(QLatin1Char('|'));
        QString key = m_submissionKeys.value(intent);
        // An earlier unconfirmed try of the same answer left its key here, and it is used again; a
        // changed reason or note makes another intent and gets a new key.
        if (key.isEmpty()) {
            key = RequestIds::next();
            m_submissionKeys.insert(intent, key);
        }
        const std::shared_ptr<CommunityModerationRepository> repository = m_repository;
        std::optional<ModerationCase> answered;
        std::exception_ptr failure;
        try {
            auto submitting = repository->submit(m_communityId, m_caseId, action, key, reason->note, reason->code);
            answered = co_await std::move(submitting);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (stillCurrent()) {
            if (answered) {
                // Once confirmed, the key is dropped, so the same answer given later counts as a
                // new submission.
                m_submissionKeys.remove(intent);
                CommunityReportTaskDetailState next = state();
                next.moderationCase = std::move(answered);
                setState(std::move(next));
                // The community's screens read the content again rather than being edited from here.
                m_container.read(entityChangeBusProvider)->publish(CommunityContentChange::of(m_communityId));
                toast(kSubmitted, false);
            } else {
                // The key stays: the same answer again is sent under it.
                toast(reportTaskFailureText(failure, kSubmitUnconfirmed), true);
            }
        }
    }
    // Also reached when the question was dismissed or the session moved on, so the flag is
    // released on those paths too.
    CommunityReportTaskDetailState next = state();
    next.submitting = false;
    setState(std::move(next));
}

void CommunityReportTaskDetailViewModel::sessionIdentityChanged(const SessionIdentity &identity)
{
    // The flag is not taken back: returning to the first identity leaves the page in its changed
    // state.
    if (identity != m_session && !state().sessionChanged) {
        CommunityReportTaskDetailState next = state();
        next.sessionChanged = true;
        next.moderationCase.reset();
        setState(std::move(next));
    }
}
