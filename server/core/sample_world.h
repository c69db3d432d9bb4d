#pragma once

#include "core/json.h"

#include <QString>

// The sample world's documents: one JSON file per module under world/data/, built into the server.
namespace sampleWorld {

// The document of a module ("accounts" is world/data/accounts.json), or null when there is none.
[[nodiscard]] Json document(const QString &moduleName);

} // namespace sampleWorld
