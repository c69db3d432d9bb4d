#pragma once

#include "api/community/moderation_case.h"
#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"

class ProviderContainer;

// One of the signed-in user's moderation cases by its id, as the author's disposition page shows it: loading,
// the case, or the failure of its read; read afresh for every session identity and on refresh().
class AuthorDispositionViewModel final : public ScreenStateHolder<AsyncValue<ModerationCase>> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    AuthorDispositionViewModel(ProviderContainer &container, qint64 caseId);
    ~AuthorDispositionViewModel() override;

    [[nodiscard]] qint64 caseId() const { return m_caseId; }

    // Reads the case again (the page's retry and its refresh).
    void refresh();

protected:
    // The page only reads the case: there is no action whose failure would show.
    void showActionError(const QString &) override {}

private:
    ProviderContainer &m_container;
    const qint64 m_caseId;
};
