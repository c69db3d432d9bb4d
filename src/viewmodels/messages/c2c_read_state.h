#pragma once

#include "utils/instant.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <optional>

struct ImC2cReadReceipt;

// How far the one-to-one peer has read (the state): the time up to which the peer read everything, none until
// the first receipt. Only moves forward; the conversation screen owns one and its read labels observe it.
class C2cReadState final : public ScreenStateHolder<std::optional<Instant>> {
    Q_OBJECT

public:
    explicit C2cReadState(QString peerImUserId, QObject *parent = nullptr);
    ~C2cReadState() override;

    [[nodiscard]] const QString &peerImUserId() const { return m_peerImUserId; }
    [[nodiscard]] const std::optional<Instant> &readAt() const { return state(); }

    // Takes a receipt of this peer whose time lies after the epoch and after the stored time; ignores any other.
    void apply(const ImC2cReadReceipt &receipt);

Q_SIGNALS:
    // With stateChanged, once per forward move of the mark.
    void readAtChanged();

protected:
    // Receipts only arrive: nothing is sent whose failure would show.
    void showActionError(const QString &) override {}

private:
    const QString m_peerImUserId;
};
