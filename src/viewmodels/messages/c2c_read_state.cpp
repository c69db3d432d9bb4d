#include "viewmodels/messages/c2c_read_state.h"

#include "models/im/im_event.h"

#include <utility>

C2cReadState::C2cReadState(QString peerImUserId, QObject *parent)
    : ScreenStateHolder(std::nullopt, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_peerImUserId(std::move(peerImUserId))
{
}

C2cReadState::~C2cReadState() = default;

void C2cReadState::apply(const ImC2cReadReceipt &receipt)
{
    if (receipt.peerImUserId != m_peerImUserId)
        return;
    if (receipt.readAt.toMillis() <= 0)
        return;
    // Receipts can arrive out of order after a reconnect; an older or repeated one must not move the mark.
    if (readAt() && receipt.readAt <= *readAt())
        return;
    setState(receipt.readAt);
    Q_EMIT readAtChanged();
}
