#pragma once

#include "api/client/app_http_client.h"
#include "async/completer.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_conversation.h"
#include "platform/logging/log_recorder.h"
#include "services/im/c2c_guard_controls.h"
#include "services/im/c2c_guard_diagnostics.h"
#include "services/im/im_connection_fixture.h"
#include "stores/messages/c2c_conversation_guard_store.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "viewmodels/messages/im_conversation_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace imconversationtest {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

inline const QString kGuardPath = QStringLiteral("/api/v1/me/c2c-conversation-guards");
inline const QString kFriendsPath = QStringLiteral("/api/v1/friends");
inline const QString kMineGroupsPath = QStringLiteral("/api/v1/me/chat-groups");

inline Instant minutesAfterEpoch(int minutes)
{
    return Instant::fromMillis(qint64(1'700'000'000'000) + qint64(minutes) * 60'000);
}

inline ImConversation c2c(const QString &peer, int minute, bool pinned = false)
{
    ImConversation conversation;
    conversation.key = ImConversationKey::c2c(peer);
    conversation.title = peer;
    conversation.updatedAt = minutesAfterEpoch(minute);
    conversation.lastMessageAt = minutesAfterEpoch(minute);
    conversation.sortAt = minutesAfterEpoch(minute);
    conversation.isPinned = pinned;
    conversation.lastMessageText = QStringLiteral("你好");
    return conversation;
}

inline ImConversation group(const QString &id, int minute, bool pinned = false)
{
    ImConversation conversation = c2c(id, minute, pinned);
    conversation.key = ImConversationKey::group(id);
    return conversation;
}

inline QStringList keysOf(const QList<ImConversation> &list)
{
    QStringList keys;
    for (const ImConversation &conversation : list)
        keys.append(conversation.key.value());
    return keys;
}

inline QStringList keysOf(const ImConversationList &list)
{
    return keysOf(list.toList());
}

// The state of a conversation list with its value as a plain list.
inline AsyncValue<QList<ImConversation>> plainListState(const AsyncValue<ImConversationList> &state)
{
    using Plain = AsyncValue<QList<ImConversation>>;
    const Plain value = state.hasValue() ? Plain::data(state.maybeValue()->toList()) : Plain::loading();
    if (state.hasError())
        return Plain::error(state.error(), state.errorMessage()).copyWithPrevious(value);
    if (state.isLoading())
        return Plain::loading(value);
    return value;
}

// One guard event as the server writes it; the not-before instant is `minute` minutes after the fixed epoch.
inline Json guardEvent(
    qint64 id, qint64 peerUserId, const QString &peer, const char *type = "terminated", int minute = 0)
{
    return Json { { "id", id }, { "peer_user_id", peerUserId }, { "peer_im_user_id", peer.toStdString() },
        { "relation_epoch", 1 }, { "event_type", type },
        { "not_before", minutesAfterEpoch(minute).toIsoUtc().toStdString() },
        { "created_at", minutesAfterEpoch(minute).toIsoUtc().toStdString() } };
}

inline Json guardPage(Json items, bool hasMore = false, Json next = nullptr)
{
    return Json { { "items", std::move(items) }, { "next_after_id", std::move(next) }, { "has_more", hasMore } };
}

// A guard store in memory whose saves can be made to fail.
class ScriptedGuardStore final : public C2cConversationGuardStore {
public:
    QCoro::Task<C2cGuardSnapshot> loadSnapshot(QString userId) override
    {
        if (loadFailure)
            std::rethrow_exception(loadFailure);
        co_return snapshots.value(userId);
    }
    QCoro::Task<QSet<QString>> load(QString) override { co_return QSet<QString> {}; }
    QCoro::Task<void> saveSnapshot(QString userId, C2cGuardSnapshot snapshot) override
    {
        ++saves;
        if (failSaves > 0) {
            --failSaves;
            throw std::runtime_error("disk full");
        }
        snapshots.insert(userId, std::move(snapshot));
        co_return;
    }

    QHash<QString, C2cGuardSnapshot> snapshots;
    std::exception_ptr loadFailure;
    int failSaves = 0;
    int saves = 0;
};

// The conversation list over the real connection controller, the fake chat client and the loopback API, signed in
// as user "1" at the home entry. Guard pages come from `guardAnswer` (an empty last page by default).
struct ConversationListFixture {
    imconnectiontest::ImConnectionFixture im;
    std::shared_ptr<ScriptedGuardStore> guardStore = std::make_shared<ScriptedGuardStore>();
    std::function<FakeResponse(const RecordedRequest &)> guardAnswer;
    QList<ImConversation> conversations;
    Json friends = Json::array();

    ConversationListFixture()
    {
        im.net.server.on(QStringLiteral("GET"), kGuardPath, [this](const RecordedRequest &request) {
            if (guardAnswer)
                return guardAnswer(request);
            return FakeResponse::envelope(guardPage(Json::array()));
        });
        im.net.server.on(QStringLiteral("GET"), kFriendsPath, [this](const RecordedRequest &) {
            return FakeResponse::envelope(
                Json { { "items", friends }, { "has_more", false }, { "next_cursor", nullptr } });
        });
        im.client->onLoadConversations = [this]() -> QCoro::Task<QList<ImConversation>> {
            // A copy: GCC 12 moves from a member named in co_return.
            QList<ImConversation> listed = conversations;
            co_return listed;
        };
    }
    // The connection fixture drains events after the members below are gone: its server must not call back into
    // them (the tabs may still be reading the friend list when a test ends).
    ~ConversationListFixture()
    {
        im.net.server.clearHandlers();
        im.client->onLoadConversations = {};
    }

    void start(std::vector<ProviderOverride> extra = {})
    {
        extra.push_back(c2cConversationGuardStoreProvider.overrideWithValue(guardStore));
        // The friend list reads through the app HTTP client as well.
        im.net.settings.httpClient = im.net.httpClient();
        extra.push_back(appHttpClientProvider.overrideWithValue(im.net.settings.httpClient));
        im.start(imconnectiontest::signedInAs(QStringLiteral("1")), std::move(extra));
    }

    [[nodiscard]] ProviderContainer &container() const { return *im.container; }
    [[nodiscard]] std::shared_ptr<ImConversationsController> controller() const
    {
        return im.container->read(imConversationsProvider.notifier());
    }
    [[nodiscard]] AsyncValue<QList<ImConversation>> list() const
    {
        return plainListState(im.container->read(imConversationsProvider));
    }
    [[nodiscard]] QStringList shownKeys() const { return keysOf(list().valueOr({})); }

    // Starts the controller and waits for its first load.
    // A long sync (a thousand guard pages over loopback) takes a while in a sanitizer build on a busy machine.
    void load(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        (void)controller();
        waitSettled(timeout);
    }
    void waitSettled(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        testsupport::runUntil([this] { return !list().isLoading(); }, timeout);
    }
    [[nodiscard]] int diagnostic(C2cGuardDiagnostic event) const
    {
        return im.container->read(c2cGuardDiagnosticsProvider)->count(event);
    }
    [[nodiscard]] int guardRequests() const { return im.net.server.requestCount(QStringLiteral("GET"), kGuardPath); }
    [[nodiscard]] QList<qint64> guardCursors() const
    {
        QList<qint64> cursors;
        for (const RecordedRequest &request : im.net.server.requests()) {
            if (request.path == kGuardPath)
                cursors.append(request.queryValue(QStringLiteral("after_id")).value_or(QString()).toLongLong());
        }
        return cursors;
    }
};

} // namespace imconversationtest
