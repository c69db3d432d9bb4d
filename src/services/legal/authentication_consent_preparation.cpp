/*
 * Supplies the two providers' consent preparations and answers whether a step may go ahead. Both
 * providers build through makePreparation, which ties dispose to the Ref, after which prepare
 * answers false.
 */
#include "services/legal/authentication_consent_preparation.h"

#include "providers/ref.h"

namespace {

std::shared_ptr<AuthenticationConsentPreparation> makePreparation(Ref &ref)
{
    auto preparation = AuthenticationConsentPreparation::alreadyPrepared();
    ref.onDispose([preparation]() { preparation->dispose(); });
    return preparation;
}

} // namespace

std::shared_ptr<AuthenticationConsentPreparation> AuthenticationConsentPreparation::alreadyPrepared()
{
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<AuthenticationConsentPreparation>(new AuthenticationConsentPreparation());
}

QCoro::Task<bool> AuthenticationConsentPreparation::prepare(std::function<bool()> check)
{
    if (m_disposed)
        co_return false;
    // An empty function answers false here instead of throwing std::bad_function_call.
    co_return check && check();
}

void AuthenticationConsentPreparation::dispose()
{
    m_disposed = true;
    // Null receiver and null slot drop all connections to this signal, whoever made them.
    disconnect(this, &AuthenticationConsentPreparation::changed, nullptr, nullptr);
}

constinit const Provider<std::shared_ptr<AuthenticationConsentPreparation>> loginConsentPreparationProvider(
    "loginConsentPreparationProvider", [](Ref &ref) { return makePreparation(ref); });
constinit const Provider<std::shared_ptr<AuthenticationConsentPreparation>> authenticationConsentPreparationProvider(
    "authenticationConsentPreparationProvider", [](Ref &ref) { return makePreparation(ref); });
