#pragma once

#include "utils/instant.h"

#include <QObject>
#include <QString>

#include <optional>

struct ImC2cReadReceipt;

// How far the one-to-one peer has read: the time up to which the peer read everything, none until the first
// receipt. Only moves forward; the conversation screen owns one and its read labels observe it.
class C2cReadState final : public QObject {
    Q_OBJECT

public:
    explicit C2cReadState(QString peerImUserId, QObject *parent = nullptr);
    ~C2cReadState() override;

    [[nodiscard]] const QString &peerImUserId() const { return m_peerImUserId; }
    [[nodiscard]] const std::optional<Instant> &readAt() const { return m_readAt; }

    // Takes a receipt of this peer whose time lies after the epoch and after the stored time; ignores any other.
    void apply(const ImC2cReadReceipt &receipt);

Q_SIGNALS:
    void readAtChanged();

private:
    const QString m_peerImUserId;
    std::optional<Instant> m_readAt;
};
