#pragma once

#include "providers/provider.h"

struct LegalPurposeSource;

// Bound where start-up wires the legal runtime, so that api/ does not reach up into services/.
extern const Provider<LegalPurposeSource> legalPurposeSourceProvider;
