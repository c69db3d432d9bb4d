/*
 * Reads one order in a coroutine and folds the outcome into the held async value. Each reload
 * takes a new generation number, awaits the repository and publishes its answer if no newer reload
 * has begun. A failure goes through transientFailure, which decides whether the previous order is
 * carried into the error state.
 */
#include "viewmodels/membership/membership_order_read.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_repository.h"

#include <QPointer>

OrderDetailRead::OrderDetailRead(
    QString orderId, std::shared_ptr<MembershipPurchaseRepository> repository, bool signedIn)
    : StateHolder(AsyncValue<MembershipPurchaseOrder>::loading())
    , m_orderId(std::move(orderId))
    , m_repository(std::move(repository))
    , m_signedIn(signedIn)
{
}

bool OrderDetailRead::transientFailure(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        const ApiExceptionType type = failure.type();
        return type == ApiExceptionType::connection || type == ApiExceptionType::timeout
            || type == ApiExceptionType::server || failure.statusCode().value_or(0) >= 500;
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> OrderDetailRead::reload()
{
    const quint64 generation = ++m_generation;
    const AsyncValue<MembershipPurchaseOrder> before = state();
    setState(AsyncValue<MembershipPurchaseOrder>::loading(before));
    QPointer<OrderDetailRead> self(this);
    // The local copy keeps the repository alive through the wait even if this holder ends
    // meanwhile.
    const std::shared_ptr<MembershipPurchaseRepository> repository = m_repository;
    std::optional<MembershipPurchaseOrder> answer;
    std::exception_ptr failure;
    try {
        if (!m_signedIn || !repository)
            throw ApiException(ApiExceptionType::unauthorized, kSignedOutText);
        auto reading = repository->loadOrder(m_orderId);
        answer = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is tested first because the generation belongs to an object that may be gone. If
    // a second reload starts while the first waits, the first still holds 1 against a member of 2
    // and leaves without publishing.
    if (!self || generation != m_generation)
        co_return;
    if (answer) {
        setState(AsyncValue<MembershipPurchaseOrder>::data(std::move(*answer)));
        co_return;
    }
    AsyncValue<MembershipPurchaseOrder> failed = AsyncValue<MembershipPurchaseOrder>::error(failure);
    if (transientFailure(failure))
        failed = failed.copyWithPrevious(state());
    setState(std::move(failed));
}
