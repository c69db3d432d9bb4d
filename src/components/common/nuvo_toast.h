#pragma once

#include "components/common/nuvo_toast_type.h"
#include "viewmodels/common/toast_kind.h"

#include <QString>

#include <chrono>
#include <optional>

class Clock;
class NuvoToastMessage;
class QWidget;

// Short non-blocking messages, one at a time, centred over the window of the given widget (or the active
// window). A new toast replaces the visible one at once. While the kicked-out notice is showing, toasts are
// dropped, not queued. Process-wide state, UI thread only.
class NuvoToast final {
public:
    static constexpr std::chrono::milliseconds kDefaultDuration { 3000 };

    NuvoToast() = delete;

    // type: the kind when given, else derived from the message's words (typeForMessage). The duration runs on
    // `clock` (the system clock when null).
    static void show(QWidget *context, const QString &message, std::optional<NuvoToastType> type = std::nullopt,
        std::chrono::milliseconds duration = kDefaultDuration, Clock *clock = nullptr);

    // Called by the kicked-out notice when it shows: removes the visible toast and blocks new ones.
    static void activateSystemNotice();
    // The kicked-out notice writes false here whenever it is not showing.
    static void setSystemNoticeActive(bool active);
    [[nodiscard]] static bool systemNoticeActive();

    // Error when an error word occurs, else success when a success word occurs, else warning.
    [[nodiscard]] static NuvoToastType typeForMessage(const QString &message);
    // The type a screen holder asked for; none (the words decide) for a guessed one.
    [[nodiscard]] static std::optional<NuvoToastType> typeFor(ToastKind kind);
    // The toast on screen, or null.
    [[nodiscard]] static NuvoToastMessage *current();
};
