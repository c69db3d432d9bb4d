#pragma once

#include "providers/state_holder.h"

#include <QSet>
#include <QString>

// The preference keys still waiting to reach the chat service: "account", "pin:" + a conversation key's text
// form, "c2c:" + a peer's chat user id, "group:" + a group's chat-service id. Settings screens show the
// waiting state and offer a retry. Every change publishes a new set.
class ImNotificationPreferencePending final : public StateHolder<QSet<QString>> {
    Q_OBJECT

public:
    static inline const QString kAccountKey = QStringLiteral("account");

    ImNotificationPreferencePending() = default;

    // Adds or removes one key; nothing is published when the set already agrees.
    void mark(const QString &key, bool pending);
    void replace(QSet<QString> keys) { setState(std::move(keys)); }
    [[nodiscard]] bool contains(const QString &key) const { return state().contains(key); }
};
