#pragma once

#include "providers/provider.h"

#include <memory>

class HallSummaryRepository;

// One repository per session identity (which also clears a "no such endpoint" mark); the retired one cancels
// its requests with "hall session ended".
extern const Provider<std::shared_ptr<HallSummaryRepository>> hallSummaryRepositoryProvider;
