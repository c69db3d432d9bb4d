#pragma once

#include "core/json.h"

#include <QString>

class AccountStore;
class CompanionRows;
class CompanionServiceStates;
class CompanionStore;
struct ServerContext;

// The service messages of one booking between its buyer and its staff member ("/companion/bookings/:booking_id/
// messages"), newest first, and a new message. Messages are rows of the companion table (kind "booking_message",
// tagged with the booking id); the sample bookings and conversations come from world/data/companion_messages.json.
class CompanionMessagesResource final {
public:
    static constexpr int kTextLimit = 2000;

    // The sample bookings (with their payment attempts, refunds and disputes) and their conversations.
    static void seed(CompanionStore &store, const AccountStore &accounts, CompanionRows &rows, qint64 nowMs);
    static void registerRoutes(
        ServerContext &context, const CompanionServiceStates &states, const CompanionStore &store, CompanionRows &rows);

    // Posts the text to the booking as the user and answers the new message. Refused: a booking the user may not
    // read (404), no or a too long text (40001), a booking whose viewer may not send messages now (40995).
    [[nodiscard]] static Json send(const CompanionStore &store, const AccountStore &accounts, CompanionRows &rows,
        qint64 userId, const QString &bookingId, const QString &text, qint64 nowMs);
};
