#pragma once

#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

#include <QtGlobal>

#include <optional>

// Which chat login the push and preference code works for: the connection controller raises the revision
// (without an app id) before every login attempt and hard reset touches the chat SDK, and again with the
// ticket's SDK app id once the login succeeded. Work captured under one binding is stale once it moved on.
struct ImPushBinding final {
    qint64 revision = 0;
    std::optional<qint64> sdkAppId;

    friend bool operator==(const ImPushBinding &, const ImPushBinding &) = default;
};

class ImPushBindingStore final : public StateHolder<ImPushBinding> {
    Q_OBJECT

public:
    ImPushBindingStore();

    // (revision + 1, no app id): a login attempt or hard reset is about to touch the chat SDK.
    void beginLogin();
    // (revision + 1, sdkAppId): that login succeeded.
    void bindApp(qint64 sdkAppId);
    void set(ImPushBinding binding) { setState(binding); }
};

// Lives for the process; initially (0, none).
extern const NotifierProvider<ImPushBindingStore> imPushBindingProvider;
