/*
 * Loads one support question for a screen and publishes the progress as whole state copies. A
 * refresh first marks the state as loading, asks for the capabilities, then reads the question if
 * querying is enabled, and ends in one final state for success, failure or querying switched off.
 * After a wait it goes on only if the object still exists, is not disposed and its session scope
 * still holds.
 */
#include "viewmodels/membership/membership_support_detail_controller.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_support_repository.h"
#include "viewmodels/membership/membership_support_form_controller.h"
#include "viewmodels/membership/membership_support_history_controller.h"

#include <QPointer>

// The base is initialised before the members, so its lambda copies the session reader while scope
// is still intact; only then is scope moved into m_scope.
MembershipSupportDetailController::MembershipSupportDetailController(
    std::shared_ptr<MembershipSupportRepository> repository, MembershipSupportReadScope scope, QString requestId)
    : ScreenStateHolder(MembershipSupportDetailState {},
        [reader = scope.currentSessionScope] { return reader ? reader().identity : SessionIdentity {}; })
    , m_repository(std::move(repository))
    , m_scope(std::move(scope))
{
    MembershipSupportDetailState initial;
    initial.signedIn = m_scope.signedIn;
    initial.requestId = std::move(requestId);
    setState(initial);
}

MembershipSupportDetailController::~MembershipSupportDetailController()
{
    dispose();
}

bool MembershipSupportDetailController::current() const
{
    return !state().disposed && m_scope.holds();
}

void MembershipSupportDetailController::dispose()
{
    if (state().disposed)
        return;
    // Disposal is one-way and published once: the destructor's call finds the flag set if the
    // owner disposed earlier.
    MembershipSupportDetailState next = state();
    next.disposed = true;
    setState(next);
}

void MembershipSupportDetailController::showActionError(const QString &message)
{
    MembershipSupportDetailState next = state();
    next.errorMessage = message;
    setState(next);
}

QCoro::Task<void> MembershipSupportDetailController::refresh()
{
    // The loading flag doubles as the lock. Nothing is awaited between this test and setting it,
    // so a second call on the same thread returns here.
    if (!current() || state().loading)
        co_return;
    if (!state().signedIn) {
        showActionError(MembershipSupportHistoryController::kSignInText);
        co_return;
    }
    MembershipSupportDetailState started = state();
    started.loading = true;
    started.confirmed = false;
    setState(started);

    // The QPointer turns null if the object is destroyed during a wait. Repository and id are
    // copied into the coroutine, so they outlive it too.
    const QPointer<MembershipSupportDetailController> self(this);
    const std::shared_ptr<MembershipSupportRepository> repository = m_repository;
    const QString requestId = started.requestId;
    std::optional<SupportRequest> read;
    std::exception_ptr failure;
    bool queryOff = false;
    try {
        auto capabilities = repository->loadCapabilities();
        const SupportCapabilities answer = co_await std::move(capabilities);
        if (!self || !self->current())
            co_return;
        if (!answer.queryEnabled) {
            queryOff = true;
        } else {
            auto loading = repository->loadRequest(requestId);
            SupportRequest request = co_await std::move(loading);
            if (!self || !self->current())
                co_return;
            // A reply for another question becomes a data error inside the try, so it takes the
            // failure path and never replaces the held copy.
            if (request.requestId != requestId)
                throwMembershipSupportDataError();
            read = std::move(request);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->current())
        co_return;
    MembershipSupportDetailState next = state();
    next.loading = false;
    if (queryOff) {
        next.errorMessage = MembershipSupportHistoryController::kQueryOffText;
    } else if (failure) {
        next.errorMessage = ScreenActionRunner::messageOf(failure, membershipSupportErrorTexts());
        // Other failures keep the last question on screen; a denial removes it, as the account may
        // no longer see it.
        if (isMembershipAccessDenial(failure))
            next.request.reset();
    } else {
        next.request = std::move(read);
        next.confirmed = true;
        next.errorMessage.reset();
    }
    setState(next);
}
