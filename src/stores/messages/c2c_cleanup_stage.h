#pragma once

#include <QString>

#include <optional>

// How far the local clean-up of one ended or reopened one-to-one relationship has come. Stored by name.
enum class C2cCleanupStage {
    history, // messages at or before the cut-off still have to be deleted (resumable by cursor)
    conversation, // the history is clean; a terminated peer's conversation still leaves the list
    complete,
    unsupported, // never assigned here, but a stored record may carry it: skipped
};

[[nodiscard]] QString c2cCleanupStageName(C2cCleanupStage stage);
// Exactly one of the four names, else none.
[[nodiscard]] std::optional<C2cCleanupStage> c2cCleanupStageFromName(const QString &name);
