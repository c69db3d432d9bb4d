/*
 * Checks when ConversationPins accepts an offered pin state and that its map is emptied when the
 * account changes. Each table row seeds a new holder with the held pin, if there is one, and then
 * makes a single offer, comparing both the stored result and the number of change signals. The
 * second test goes through the providers, because the reset depends on the session.
 */
#include "stores/messages/conversation_pins.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ConversationPinsTest, OffersFollowTheVersionRule)
{
    struct Row {
        const char *name;
        std::optional<ConversationPin> held;
        ConversationPin offered;
        ConversationPin expected;
    };
    // A higher version wins even with the same flag, and a lower one loses. Between equal versions
    // the pinned state prevails in these rows: at version 0 a pin replaces an unpin but not the
    // reverse, and at version 4 a held pin stays.
    const Row rows[] = {
        { "first offer at any version", std::nullopt, { true, 0 }, { true, 0 } },
        { "version-0 pin over version-0 unpin", ConversationPin { false, 0 }, { true, 0 }, { true, 0 } },
        { "version-0 unpin over version-0 pin", ConversationPin { true, 0 }, { false, 0 }, { true, 0 } },
        { "same version, other flag", ConversationPin { true, 4 }, { false, 4 }, { true, 4 } },
        { "older version", ConversationPin { false, 4 }, { true, 3 }, { false, 4 } },
        { "newer version, same flag", ConversationPin { true, 4 }, { true, 5 }, { true, 5 } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ConversationPins pins;
        const ImConversationKey key = ImConversationKey::group(QStringLiteral("@TGS#1"));
        if (row.held)
            pins.offer(key, row.held->pinned, row.held->version);
        int changes = 0;
        // Connected after the seeding, so only the offer under test is counted.
        QObject::connect(&pins, &StateHolderBase::stateChanged, [&changes] { ++changes; });
        pins.offer(key, row.offered.pinned, row.offered.version);
        EXPECT_EQ(pins.pinOf(key), row.expected);
        // An empty held value equals no pin, so a first offer expects one signal; an offer that
        // leaves the pin as it was expects none.
        EXPECT_EQ(changes, row.expected == row.held ? 0 : 1);
    }

    ConversationPins pins;
    // A key with a blank id is ignored, whatever its version.
    pins.offer(ImConversationKey::c2c(QStringLiteral("  ")), true, 1);
    EXPECT_TRUE(pins.state().isEmpty());
}

TEST(ConversationPinsTest, AnAccountSwitchStartsAnEmptyMap)
{
    ProviderContainer container({ initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
        QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }) });
    const ImConversationKey key = ImConversationKey::c2c(QStringLiteral("u_88"));
    container.read(conversationPinsProvider.notifier())->offer(key, true, 2);
    // The map is keyed by text that joins the chat kind and the id.
    EXPECT_EQ(
        container.read(conversationPinsProvider).value(QStringLiteral("c2c:u_88")), (ConversationPin { true, 2 }));

    // User 2 takes over from user 1 in the same container, without any call to the pins
    // themselves.
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("2") });
    EXPECT_TRUE(container.read(conversationPinsProvider).isEmpty());
}

} // namespace
