/*
 * Opens a loaded group chat page for the pin tests and supplies the JSON the fake service answers
 * with. The server handlers read `pins` and `onWrite` at each request, so a test changes what the
 * service says by assigning to them between steps. A write does not change `pins` by itself: a
 * later refresh gets what the test last put there, even if a write has answered with a newer
 * version.
 */
#pragma once

#include "viewmodels/messages/conversation_page_state_fixture.h"

#include <QRegularExpression>

namespace conversationpagetest {

inline const QString kPinGroup = QStringLiteral("@TGS#1");
inline const QString kPinsPath = QStringLiteral("/api/v1/chat-groups/42/message-pins");

// Without a sequence the key is left out of the JSON altogether, which is a different case from a
// sequence of 0; the tests use both.
inline Json pinJson(const QString &pinId, const QString &messageId, std::optional<qint64> sequence,
    const QString &preview = QString(), const char *kind = "text")
{
    Json pin { { "id", pinId.toStdString() }, { "provider_message_id", messageId.toStdString() },
        { "sender_im_user_id", "u-1" }, { "sender_display_name", "阿青" }, { "message_kind", kind },
        { "preview_text", preview.toStdString() }, { "version", 1 } };
    if (sequence)
        pin["provider_message_sequence"] = *sequence;
    return pin;
}

inline Json pinStateJson(qint64 version, Json items)
{
    return Json { { "pin_version", version }, { "items", std::move(items) } };
}

// A group page (chat group 42) whose viewer has the given role, showing g-0 … g-3 with sequences 1 … 4; the
// pin list answers `pins`, the pin writes whatever `onWrite` answers.
struct PinnedGroupConversation : ConversationPageFixture {
    Json pins = pinStateJson(1, Json::array());
    // While this is empty, a write is answered with `pins`, just like a read.
    std::function<testsupport::FakeResponse(const testsupport::RecordedRequest &)> onWrite;

    // The handlers and the message loader are set before open(), because loading the page depends
    // on them. `role` and `groupStatus` are captured as plain pointers and read when a request
    // comes in, so they must outlive the fixture, as string literals do.
    explicit PinnedGroupConversation(const char *role = "owner", const char *groupStatus = "active")
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42"),
            [role, groupStatus](const testsupport::RecordedRequest &) {
                return testsupport::FakeResponse::envelope(Json { { "id", 42 }, { "name", "读书会" },
                    { "status", groupStatus }, { "provider_group_id", kPinGroup.toStdString() },
                    { "can_enter_chat", true }, { "membership", Json { { "role", role }, { "status", "active" } } } });
            });
        // The trailing ".*" lets one handler serve the list's own path as well as that of a single
        // pin, such as ".../message-pins/p-1", for every method.
        net.server.onMatch(QStringLiteral("*"), QRegularExpression(QRegularExpression::escape(kPinsPath) + ".*"),
            [this](const testsupport::RecordedRequest &request) {
                if (request.method == QStringLiteral("GET"))
                    return testsupport::FakeResponse::envelope(pins);
                return onWrite ? onWrite(request) : testsupport::FakeResponse::envelope(pins);
            });
        signInAndMarkGuardsReady();
        client->onLoadMessages = [](ImConversationKey key, qint64) -> QCoro::Task<QList<ImMessage>> {
            co_return groupMessages(key, 4);
        };
        ConversationPageArgs args;
        args.conversation = ImConversationKey::group(kPinGroup);
        args.chatGroupId = 42;
        open(args);
        waitLoaded();
        page->history().setScrollMetrics(ConversationScrollMetrics { 0, 600, 0 });
    }

    // The handlers read this fixture's members, which go before the server does: a request still in flight
    // when the test ends must not reach them.
    ~PinnedGroupConversation()
    {
        // A destructor's body runs before its class's members are destroyed, so both steps happen
        // while `pins` and `onWrite` still exist.
        page.reset();
        net.server.clearHandlers();
    }

    // Everything follows from the index: message i is g-i from u-i with sequence i + 1 and random
    // 7000 + i. A count of 2 from 8 gives g-8 and g-9 with sequences 9 and 10. The shift by one
    // keeps g-0 from having sequence 0, which the page treats as not pinnable.
    static QList<ImMessage> groupMessages(const ImConversationKey &key, int count, int first = 0)
    {
        QList<ImMessage> messages;
        for (int i = first; i < first + count; ++i) {
            ImMessage message = pageMessage(QStringLiteral("g-%1").arg(i), i);
            message.conversationKey = key;
            message.senderId = QStringLiteral("u-%1").arg(i);
            message.sequence = i + 1;
            message.random = 7000 + i;
            messages.append(message);
        }
        return messages;
    }

    // Returns a copy, so a test can alter the message without touching the page. The index must
    // lie within the loaded messages, 0 to 3 after opening.
    [[nodiscard]] ImMessage shown(int index) const { return page->history().state().messages.at(index); }

    void refreshPins() { testsupport::runTask(page->pins().refreshGroupMessagePin()); }

    // Matches by prefix, so requests for the whole list and for a single pin both count. They come
    // back in recorded order and accumulate over the test.
    [[nodiscard]] QList<testsupport::RecordedRequest> pinRequests(const QString &method) const
    {
        QList<testsupport::RecordedRequest> found;
        for (const testsupport::RecordedRequest &request : net.server.requests()) {
            if (request.method == method && request.path.startsWith(kPinsPath))
                found.append(request);
        }
        return found;
    }

    // Empty both when no pin state has been loaded and when the loaded state has no pins.
    [[nodiscard]] QStringList shownPinIds() const
    {
        QStringList ids;
        if (page->pins().state().pinState) {
            for (const GroupPinnedMessage &pin : page->pins().state().pinState->items)
                ids << pin.id;
        }
        return ids;
    }
};

} // namespace conversationpagetest
