#pragma once

#include "api/community/moderation_case.h"
#include "viewmodels/common/screen_state_holder.h"

#include <optional>

class ProviderContainer;

// The signed-in user's moderation case about one post, as the screens that could not find the post show it:
// the case once read, none while it loads, when there is none and when it cannot be read. Follows the case for
// its lifetime.
class ContentDispositionViewModel final : public ScreenStateHolder<std::optional<ModerationCase>> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    ContentDispositionViewModel(ProviderContainer &container, qint64 postId);
    ~ContentDispositionViewModel() override;

    [[nodiscard]] qint64 postId() const { return m_postId; }

    // Reads the case again.
    void refresh();

protected:
    // The page only reads the case: there is no action whose failure would show.
    void showActionError(const QString &) override {}

private:
    ProviderContainer &m_container;
    const qint64 m_postId;
};
