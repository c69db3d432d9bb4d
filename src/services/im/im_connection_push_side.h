#pragma once

#include "providers/ref.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class ImChatClient;
struct ImSession;
enum class ImPreferenceSyncTrigger;

// What the chat connection tells the push and notification-preference side: which login is current (the push
// binding and recipient), whether the app counts as in the foreground, and the clean-up of the push registration.
// Nothing is told once the controller's provider build is over.
class ImConnectionPushSide final {
public:
    explicit ImConnectionPushSide(Ref ref);

    // A login or hard reset is about to touch the SDK: the binding's revision moves on without an app id.
    void beginLogin();
    // The login succeeded: the binding names the ticket's app id.
    void bindApp(const ImSession &ticket);
    void setRecipient(std::optional<QString> imUserId);
    void setForeground(bool foreground);

    // Until the preference synchronizer's queued SDK writes are done.
    [[nodiscard]] QCoro::Task<void> waitForPreferenceWrites();
    [[nodiscard]] QCoro::Task<void> cleanRegistration();
    // The push client's own failure code when the clean-up failed with it; none for any other failure.
    [[nodiscard]] static std::optional<qint64> cleanupFailureCode(std::exception_ptr failure);
    // The latest full preference sync over the client, while `go` holds; never fails.
    [[nodiscard]] QCoro::Task<void> syncPreferences(
        std::shared_ptr<ImChatClient> client, ImPreferenceSyncTrigger trigger, std::function<bool()> go);

private:
    Ref m_ref;
};
