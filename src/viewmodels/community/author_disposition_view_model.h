#pragma once

#include "api/community/moderation_case.h"
#include "viewmodels/common/provider_record_holder.h"

// One of the signed-in user's moderation cases by its id, as the author's disposition page shows it: loading,
// the case, or the failure of its read; read afresh for every session identity and on refresh().
class AuthorDispositionViewModel final : public ProviderRecordHolder<ModerationCase, qint64> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    AuthorDispositionViewModel(ProviderContainer &container, qint64 caseId);
    ~AuthorDispositionViewModel() override;

    [[nodiscard]] qint64 caseId() const { return key(); }
};
