#pragma once

#include "utils/json.h"

#include <QSet>
#include <QString>

// What the service says about capture alerts in one group for the signed-in member: whether they are on,
// the ids that bind the member to the group's chat, the chat accounts whose capture notices are believed, and
// the limits of the report queue. Decoding is lenient except for "trusted_sender_accounts".
struct GroupCaptureContext final {
    static constexpr qint64 kDefaultQueueTtlSeconds = 600;
    static constexpr qint64 kDefaultQueueMaxEvents = 100;

    bool enabled = false;
    qint64 chatGroupId = 0;
    QString providerGroupId;
    QString membershipId;
    QString imGroupBindingId;
    QSet<QString> trustedSenderAccounts;
    qint64 queueTtlSeconds = kDefaultQueueTtlSeconds; // 1..600
    qint64 queueMaxEvents = kDefaultQueueMaxEvents; // 1..100

    // Integers come from a number or a numeric text (else the default); texts are the value's text form.
    // Throws JsonFormatError when "trusted_sender_accounts" is present and not an array.
    [[nodiscard]] static GroupCaptureContext fromJson(const Json &object);

    // Every id is known: only such a context is trusted or used for reports.
    [[nodiscard]] bool usable() const;
    // "<chat group id>:<membership id>:<binding id>": one exposure report per key and capture cycle.
    [[nodiscard]] QString exposureKey() const;

    friend bool operator==(const GroupCaptureContext &, const GroupCaptureContext &) = default;
};
