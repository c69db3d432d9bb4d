#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QtGlobal>

#include <optional>

class ProviderContainer;

// The kicked-out notice as the page wrapper shows it: the generation the chat service reported, while the
// session is signed out or still the one of that generation; none otherwise (a newer sign-in hides an older
// notice). Follows the notice and the session for its lifetime.
class SessionKickedOutNoticeViewModel final : public ScreenStateHolder<std::optional<qint64>> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    explicit SessionKickedOutNoticeViewModel(ProviderContainer &container);
    ~SessionKickedOutNoticeViewModel() override;

    // Clears the notice only while it still holds generation (a newer notice stays).
    void dismiss(qint64 generation);

protected:
    // Runs no action.
    void showActionError(const QString &message) override;

private:
    [[nodiscard]] std::optional<qint64> shown() const;

    ProviderContainer &m_container;
};
