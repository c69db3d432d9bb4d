/*
 * Returns the consent identity from the context's own function when set, otherwise from the legal
 * runtime, read anew.
 */
#include "viewmodels/auth/auth_page_context.h"

#include "providers/provider_container.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/legal_runtime_provider.h"

std::optional<QString> AuthPageContext::currentConsentIdentity() const
{
    return consentIdentity ? consentIdentity() : container.read(legalRuntimeProvider)->consentIdentity();
}
