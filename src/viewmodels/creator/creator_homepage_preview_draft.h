#pragma once

#include "api/creator/creator_detail.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct CreatorDetailViewState;

// The unsaved homepage settings of the creator workspace, laid over the creator's real page to preview them.
struct CreatorHomepagePreviewDraft final {
    // A newly picked cover that is not uploaded yet; the header shows it instead of the cover URL.
    std::optional<QByteArray> coverBytes;
    QString coverUrl;
    QList<CreatorPinnedWork> pinnedWorks;
    // As edited (trimmed by the workspace); they replace all three addresses, empty ones too.
    CreatorContacts contacts;
    // None removes the entry community from the preview.
    std::optional<EntryCommunity> entryCommunity;

    // The state with the draft's cover URL, contacts, pinned works and entry community; nothing else changes.
    [[nodiscard]] CreatorDetailViewState applyTo(const CreatorDetailViewState &state) const;
};
