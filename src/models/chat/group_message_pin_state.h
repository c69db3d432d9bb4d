#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One pinned message of a group, as the message context service keeps it.
struct GroupPinnedMessage final {
    QString id; // the pin's id, used to unpin it
    QString providerMessageId; // the message's chat service id
    std::optional<qint64> providerMessageSequence;
    std::optional<qint64> providerMessageRandom;
    QString senderImUserId;
    QString senderDisplayName;
    QString messageKind;
    QString previewText;
    std::optional<Instant> sentAt;
    std::optional<Instant> pinnedAt;
    qint64 version = 0;

    [[nodiscard]] static GroupPinnedMessage fromJson(const Json &object);

    friend bool operator==(const GroupPinnedMessage &, const GroupPinnedMessage &) = default;
};

// The pinned messages of a group and the version of that list, which every pin change sends back in If-Match.
struct GroupMessagePinState final {
    static constexpr int kMaxItems = 10;

    qint64 pinVersion = 0;
    QList<GroupPinnedMessage> items;

    // "items" (objects with a non-empty "id", the first 10), else a single object "item", else none.
    [[nodiscard]] static GroupMessagePinState fromJson(const Json &object);

    // The first pin of the trimmed chat service message id; none for a blank id.
    [[nodiscard]] std::optional<GroupPinnedMessage> findByProviderMessageId(const QString &providerMessageId) const;

    friend bool operator==(const GroupMessagePinState &, const GroupMessagePinState &) = default;
};
