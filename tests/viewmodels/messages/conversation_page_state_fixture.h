/*
 * Opens a real conversation page on top of the signed-in fake chat client and records what the
 * page asks its view to do. A test signs in, calls open and waits for the load, in that order. It
 * then pushes guard changes, merged messages or client events in, and reads back message ids,
 * toasts and scroll requests. The page works on the container and clock of the base fixture, so it
 * is destroyed before they are. The free builders supply messages and page arguments for one
 * shared peer, with times counted from one fixed instant.
 */
#pragma once

#include "services/im/im_connection_fixture.h"
#include "stores/messages/c2c_guard_providers.h"
#include "viewmodels/messages/c2c_read_reporter.h"
#include "viewmodels/messages/c2c_read_state.h"
#include "viewmodels/messages/conversation_capture_holder.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_message_actions_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_pins_holder.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_voice_holder.h"

#include <QSignalSpy>

#include <memory>

namespace conversationpagetest {

using namespace std::chrono_literals;
using testsupport::drainEvents;
using testsupport::runUntil;

// A message built with the default peer belongs to the conversation that open() shows by default,
// and this is also the peer terminatePeer() ends.
inline const QString kPeer = QStringLiteral("peer-7");

inline const Instant kPageBase = Instant::fromMillis(1'700'000'000'000);

// The conversation key stays the peer's whoever sent the message; `mine` changes just the sender
// and the isMine flag. For example, second 40 gives the text "第40条" and a time 40 seconds after
// kPageBase, so a larger number is a later message.
inline ImMessage pageMessage(const QString &id, int second, bool mine = false, const QString &peer = kPeer)
{
    ImMessage message;
    message.id = id;
    message.conversationKey = ImConversationKey::c2c(peer);
    message.senderId = mine ? QStringLiteral("im-1") : peer;
    message.text = QStringLiteral("第%1条").arg(second);
    message.sentAt = kPageBase + std::chrono::seconds(second);
    message.isMine = mine;
    message.deliveryState = ImMessageDeliveryState::Sent;
    return message;
}

// Numbers run from `first`, oldest first: pageMessages(2) gives m-0 and m-1, pageMessages(2, 5)
// gives m-5 and m-6. Two overlapping ranges yield the same ids with the same content.
inline QList<ImMessage> pageMessages(int count, int first = 0)
{
    QList<ImMessage> messages;
    for (int i = first; i < first + count; ++i)
        messages.append(pageMessage(QStringLiteral("m-%1").arg(i), i));
    return messages;
}

inline ConversationPageArgs conversationArgs(ImConversationKey key, std::optional<qint64> chatGroupId = std::nullopt)
{
    ConversationPageArgs args;
    args.conversation = std::move(key);
    args.chatGroupId = chatGroupId;
    return args;
}

// A conversation screen's state over the fake chat client, with the connection controller logging in against the
// loopback ticket server and the read reporters on the fixture's fake clock.
struct ConversationPageFixture : imconnectiontest::ImConnectionFixture {
    // Null until open(); the helpers below that read the page dereference it without a check.
    std::unique_ptr<ConversationPageState> page;
    QStringList toasts;
    // Counts scroll requests whatever their argument, and is not reset after loading, so compare
    // it with a count taken just before the step under test.
    int scrollsToBottom = 0;

    ConversationPageFixture()
    {
        // The guard synchronisation the page starts finds no ended chats.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c-conversation-guards"),
            [](const testsupport::RecordedRequest &) {
                return testsupport::FakeResponse::envelope(Json {
                    { "items", Json::array() }, { "next_after_id", nullptr }, { "has_more", false } });
            });
    }

    // Runs while the base fixture is still whole: the page goes first, then the events its
    // destruction left queued are handled before the container and clock disappear.
    ~ConversationPageFixture()
    {
        page.reset();
        drainEvents();
    }

    // Sets guard readiness by hand once the connection is started, so a test can open its page
    // without waiting for the guard synchronisation to finish.
    void signInAndMarkGuardsReady(
        std::optional<AuthTokenSnapshot> tokens = imconnectiontest::signedInAs(QStringLiteral("1")))
    {
        start(std::move(tokens));
        guardReady(true);
    }

    // Passing false after the page has loaded blocks a page that was already showing messages.
    void guardReady(bool ready) { container->read(c2cGuardSyncReadyProvider.notifier())->set(ready); }
    void terminatePeer() { container->read(c2cTerminatedPeersProvider.notifier())->set({ kPeer }); }

    // Starts the page with the route on top.
    void open(ConversationPageArgs args = { .conversation = ImConversationKey::c2c(kPeer) })
    {
        page = std::make_unique<ConversationPageState>(*container, std::move(args), &clock);
        // Both signals are connected before start(), so a toast or scroll requested while starting
        // is recorded too. The page is the context object, which ends the connections together
        // with it.
        QObject::connect(page.get(), &ConversationPageState::toastRequested, page.get(),
            [this](const QString &text) { toasts << text; });
        QObject::connect(page.get(), &ConversationPageState::scrollToBottomRequested, page.get(),
            [this](bool) { ++scrollsToBottom; });
        page->start();
        page->setRouteCurrent(true);
    }

    void waitLoaded()
    {
        // Waits for the loading flag alone, which does not tell whether the load succeeded;
        // errorText() shows that.
        runUntil([this] { return !page->load().state().loading; });
        drainEvents();
    }

    [[nodiscard]] QStringList messageIds() const
    {
        QStringList ids;
        for (const ImMessage &message : page->history().state().messages)
            ids << message.id;
        return ids;
    }

    [[nodiscard]] QString errorText() const { return page->load().state().errorMessage().value_or(QString()); }

    // Runs a merge the way every producer does: inside one update.
    void merge(const QList<ImMessage> &incoming) { page->history().mergeIn(incoming); }

    // Goes in through the client's event stream like a live message, whereas merge() hands
    // messages straight to the history.
    void receive(const ImMessage &message) { client->emitEvent(ImMessageReceived { message }); }
};

} // namespace conversationpagetest
