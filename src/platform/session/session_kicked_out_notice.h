#pragma once

#include "providers/state_holder.h"

#include <QtGlobal>

#include <optional>

// The session generation at which the chat service reported the account signed in on another device,
// or none. Set and cleared by the chat connection controller, read by the kicked-out notice view.
class SessionKickedOutNotice final : public StateHolder<std::optional<qint64>> {
    Q_OBJECT

public:
    SessionKickedOutNotice() = default;

    [[nodiscard]] std::optional<qint64> generation() const { return state(); }
    void set(std::optional<qint64> generation) { setState(generation); }
    // Clears the notice only while it still holds `generation` (a newer notice stays).
    void dismiss(qint64 generation);
};
