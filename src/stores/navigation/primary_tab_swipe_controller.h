#pragma once

#include "stores/navigation/primary_tab_swipe_direction.h"

#include <QHash>
#include <QtGlobal>

#include <functional>

// One per main shell. Tab screens with inner tabs register whether their inner tabs take a swipe
// themselves; the shell installs the handler that decides on a primary tab switch.
class PrimaryTabSwipeController final {
public:
    using Consumer = std::function<bool(PrimaryTabSwipeDirection)>;
    using RequestHandler = std::function<void(int tab, PrimaryTabSwipeDirection)>;
    // Identifies one registration, so a late unregister of an old screen cannot remove the
    // consumer of the screen that replaced it.
    using Registration = quint64;

    // Replaces any earlier consumer of the tab.
    Registration registerConsumer(int tab, Consumer consumer);
    // Removes the tab's consumer only when it is the given registration.
    void unregisterConsumer(int tab, Registration registration);

    // The registered consumer's answer; false when the tab has none.
    [[nodiscard]] bool innerTabConsumes(int tab, PrimaryTabSwipeDirection direction) const;

    void setRequestHandler(RequestHandler handler) { m_request = std::move(handler); }
    // Passes the request to the shell's handler; nothing when none is installed.
    void requestPrimaryTabSwipe(int tab, PrimaryTabSwipeDirection direction) const;

private:
    struct Entry {
        Registration registration = 0;
        Consumer consumer;
    };

    QHash<int, Entry> m_consumers;
    Registration m_lastRegistration = 0;
    RequestHandler m_request;
};
