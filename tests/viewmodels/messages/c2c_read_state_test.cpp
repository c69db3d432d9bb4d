/*
 * Feeds a series of receipts to one read state and checks that its time starts empty, accepts only
 * this peer's receipts and never goes back.
 */
#include "viewmodels/messages/c2c_read_state.h"

#include "models/im/im_event.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

const Instant kReadStateBase = Instant::fromMillis(1'700'000'000'000);

TEST(C2cReadStateTest, MovesForwardOnlyWithThisPeersReceiptsAfterTheEpoch)
{
    C2cReadState state(QStringLiteral("peer-1"));
    QSignalSpy changes(&state, &C2cReadState::readAtChanged);
    EXPECT_FALSE(state.readAt().has_value());

    struct Case {
        const char *name;
        QString peer;
        Instant readAt;
        std::optional<Instant> expected;
    };
    // The rows share one state and must stay in this order: each expected time is what the rows so
    // far have left, so the older receipt expects the base time and not an empty one.
    const Case cases[] = {
        { "another peer", QStringLiteral("peer-2"), kReadStateBase, std::nullopt },
        { "the epoch itself", QStringLiteral("peer-1"), Instant::fromMillis(0), std::nullopt },
        { "before the epoch", QStringLiteral("peer-1"), Instant::fromMillis(-5), std::nullopt },
        { "first receipt", QStringLiteral("peer-1"), kReadStateBase, kReadStateBase },
        { "equal time", QStringLiteral("peer-1"), kReadStateBase, kReadStateBase },
        { "older time", QStringLiteral("peer-1"), kReadStateBase - std::chrono::seconds(1), kReadStateBase },
        { "newer time", QStringLiteral("peer-1"), kReadStateBase + std::chrono::seconds(3),
            kReadStateBase + std::chrono::seconds(3) },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        state.apply(ImC2cReadReceipt { row.peer, row.readAt });
        EXPECT_EQ(state.readAt(), row.expected);
    }
    // Seven rows give two signals, for the first receipt and the newer one; ignored, equal and
    // older receipts are silent.
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
