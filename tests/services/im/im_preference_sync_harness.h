#pragma once

#include "api/client/network_client_fixture.h"
#include "providers/provider_container.h"
#include "services/im/im_preference_sync_sources.h"
#include "support/fake_im_chat_client.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ImNotificationPreferenceSynchronizer;
class ImNotificationPreferencePending;

namespace testsupport {

// The conversation preference pages a test serves per kind (each sync reads them from the first), and the
// requests they got.
struct ScriptedPreferencePages {
    QList<ImPreferenceSyncPage> groups;
    QList<ImPreferenceSyncPage> peers;
    // When set, answers every page instead of the lists.
    std::function<ImPreferenceSyncPage(ImConversationKind, std::optional<QString>)> generate;
    // When set, awaited before a page is answered.
    std::function<QCoro::Task<void>()> hold;
    QList<std::pair<ImConversationKind, std::optional<QString>>> requests;
};

// A signed-in account ("1") with a bound chat app, connected and in the foreground, whose push preference comes
// from the loopback server, whose conversation preference pages come from a script and whose chat service is a
// FakeImChatClient; time runs on a fake clock.
class PreferenceSyncHarness {
public:
    PreferenceSyncHarness();
    ~PreferenceSyncHarness();

    [[nodiscard]] std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer() const;
    [[nodiscard]] QSet<QString> pending() const;
    void setForeground(bool foreground);
    void setConnection(ImConnectionState state);
    // The "phase" and "trigger" of each diagnostics event, as "start/login".
    [[nodiscard]] QStringList phases() const;
    [[nodiscard]] int pushPreferenceReads() const;

    static ImPreferenceSyncEntry entry(const QString &id, bool pinned, qint64 version, bool hasPreference = true);

    NetworkClientFixture net;
    std::shared_ptr<ScriptedPreferencePages> pages = std::make_shared<ScriptedPreferencePages>();
    std::unique_ptr<FakeImChatClient> chat = std::make_unique<FakeImChatClient>();
    QHash<QString, bool> pinStates;
    // Each setConversationPinned as "c2c:bob=false".
    QStringList pinWrites;
    std::function<QCoro::Task<void>()> holdPinWrite;
    QStringList diagnostics;
    std::unique_ptr<ProviderContainer> container;
};

} // namespace testsupport
