#include "viewmodels/auth/auth_page_context.h"

#include "services/legal/legal_runtime.h"

std::optional<QString> AuthPageContext::currentConsentIdentity() const
{
    return consentIdentity ? consentIdentity() : LegalRuntime::consentIdentity();
}
