/*
 * Keeps the view of a single support question in step with the server. The view changes by copy,
 * edit and setState, so observers get complete values. Refresh publishes twice when it runs
 * through: once with loading set and the old question unconfirmed, once with the outcome. Disposal
 * or a session change in between ends it without the second publication.
 */
#include "viewmodels/membership/membership_support_detail_state.h"

#include "api/client/failure_text.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_support_repository.h"
#include "viewmodels/membership/membership_support_form_controller.h"
#include "viewmodels/membership/membership_support_history_state.h"

#include <QPointer>

MembershipSupportDetailState::MembershipSupportDetailState(
    std::shared_ptr<MembershipSupportRepository> repository, MembershipSupportReadScope scope, QString requestId)
    : ScreenStateHolder(MembershipSupportDetailView {},
        [reader = scope.currentSessionScope] { return reader ? reader().identity : SessionIdentity {}; })
    , m_repository(std::move(repository))
    , m_scope(std::move(scope))
{
    // The base starts with a blank view; the sign-in flag and question id are published here, once
    // m_scope has been filled.
    MembershipSupportDetailView initial;
    initial.signedIn = m_scope.signedIn;
    initial.requestId = std::move(requestId);
    setState(initial);
}

MembershipSupportDetailState::~MembershipSupportDetailState()
{
    dispose();
}

bool MembershipSupportDetailState::current() const
{
    return !state().disposed && m_scope.holds();
}

void MembershipSupportDetailState::dispose()
{
    if (state().disposed)
        return;
    MembershipSupportDetailView next = state();
    next.disposed = true;
    setState(next);
}

void MembershipSupportDetailState::showActionError(const QString &message)
{
    MembershipSupportDetailView next = state();
    next.errorMessage = message;
    setState(next);
}

QCoro::Task<void> MembershipSupportDetailState::refresh()
{
    if (!current() || state().loading)
        co_return;
    // Signed out, the refresh stops with a message before loading is set, so no request is sent
    // and a later call is not blocked.
    if (!state().signedIn) {
        showActionError(MembershipSupportHistoryState::kSignInText);
        co_return;
    }
    MembershipSupportDetailView started = state();
    started.loading = true;
    started.confirmed = false;
    setState(started);

    const QPointer<MembershipSupportDetailState> self(this);
    const std::shared_ptr<MembershipSupportRepository> repository = m_repository;
    const QString requestId = started.requestId;
    std::optional<SupportRequest> read;
    std::exception_ptr failure;
    bool queryOff = false;
    try {
        auto capabilities = repository->loadCapabilities();
        const SupportCapabilities answer = co_await std::move(capabilities);
        // self must be tested before any member is touched, because the coroutine can resume after
        // the object was destroyed.
        if (!self || !self->current())
            co_return;
        if (!answer.queryEnabled) {
            queryOff = true;
        } else {
            auto loading = repository->loadRequest(requestId);
            SupportRequest request = co_await std::move(loading);
            if (!self || !self->current())
                co_return;
            if (request.requestId != requestId)
                throwMembershipSupportDataError();
            read = std::move(request);
        }
    } catch (...) {
        // Holding the exception lets success and failure pass the same liveness check below before
        // the view is touched.
        failure = std::current_exception();
    }
    if (!self || !self->current())
        co_return;
    // The view is copied afresh rather than taken from started, so a change published during the
    // waits, such as an action error, is not rolled back unnoticed.
    MembershipSupportDetailView next = state();
    next.loading = false;
    // With querying off, the old question stays and confirmed remains false from the start of the
    // refresh; only the last branch sets it.
    if (queryOff) {
        next.errorMessage = MembershipSupportHistoryState::kQueryOffText;
    } else if (failure) {
        next.errorMessage = failureText(failure, FailureTextDomain::membershipSupport);
        if (isMembershipAccessDenial(failure))
            next.request.reset();
    } else {
        next.request = std::move(read);
        next.confirmed = true;
        next.errorMessage.reset();
    }
    setState(next);
}
