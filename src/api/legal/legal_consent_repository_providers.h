#pragma once

#include "providers/provider.h"

#include <memory>

class LegalConsentRepository;

// Over the watched network client; rebuilt with the client.
extern const Provider<std::shared_ptr<LegalConsentRepository>> legalConsentRepositoryProvider;
