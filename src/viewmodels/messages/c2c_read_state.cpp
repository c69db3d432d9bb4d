#include "viewmodels/messages/c2c_read_state.h"

#include "models/im/im_event.h"

#include <utility>

C2cReadState::C2cReadState(QString peerImUserId, QObject *parent)
    : QObject(parent)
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
    if (m_readAt && receipt.readAt <= *m_readAt)
        return;
    m_readAt = receipt.readAt;
    Q_EMIT readAtChanged();
}
