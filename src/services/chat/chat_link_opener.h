#pragma once

#include "models/chat/chat_link_open_result.h"
#include "utils/action_guard.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

// Opens chat links in the system browser, one at a time: a second opening while one runs or within 500 ms of
// the last start is ignored, so a double click never opens two browser windows. One per provider container.
class ChatLinkOpener final {
public:
    // Hands the address to the system; true when the system accepted it. May throw.
    using Launch = std::function<bool(const QUrl &)>;

    explicit ChatLinkOpener(Launch launch = systemLaunch, ActionGuard::TimeSource now = {});
    Q_DISABLE_COPY_MOVE(ChatLinkOpener)

    // The default browser of the desktop.
    [[nodiscard]] static bool systemLaunch(const QUrl &uri);

    // Invalid unless chatWebUri accepts the text. The desktop always opens an external application, so
    // `external` changes nothing here; it says that the user chose to leave the app.
    [[nodiscard]] QCoro::Task<ChatLinkOpenResult> open(QString text, bool external = false);

private:
    Launch m_launch;
    ActionGuard m_guard;
};
