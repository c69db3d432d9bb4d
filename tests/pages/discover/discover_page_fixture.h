/*
 * Gives the discover tests a signed-in provider container whose network client talks to a loopback
 * server, along with JSON builders for the answers that server gives. A test registers its answers
 * on net.server first and then builds the page from the container, because the page starts loading
 * when it opens. Session and user cache are filled in SetUp, both for the same user id.
 */
#pragma once

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include <optional>
#include <string>

// The discover screens against the loopback API, signed in as user 42.
namespace discoverpagetest {

using testsupport::postListPage;

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

inline Json discoverPostJson(qint64 id, qint64 authorId = 5, Json extra = Json::object())
{
    Json json { { "id", id }, { "title", "帖子" + std::to_string(id) }, { "content", "正文" },
        { "author", Json { { "id", authorId }, { "display_name", "作者" + std::to_string(authorId) } } },
        { "like_count", 1 }, { "comment_count", 0 } };
    // Extra keys replace the defaults whole, without merging: passing an "author" object drops the
    // default id and display name together.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json[it.key()] = it.value();
    return json;
}

inline Json discoverCommunityJson(qint64 id, bool joined = false)
{
    return Json { { "id", id }, { "name", "社区" + std::to_string(id) }, { "member_count", 12 },
        { "viewer", Json { { "is_joined", joined } } } };
}

// Pictures for a person to look at, only when asked for: at the window's default size and 1440 px wide.
inline void saveDiscoverShot(QWidget *window, const QString &name)
{
    // Without the variable the function returns before touching the window, so an ordinary run
    // sees no additional resizes.
    const QString folder = qEnvironmentVariable("DISCOVER_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    const QSize was = window->size();
    for (const auto &[size, suffix] : { std::pair { QSize(390, 844), QStringLiteral("default") },
             std::pair { QSize(1440, 900), QStringLiteral("wide") } }) {
        window->resize(size);
        // The new size has to be laid out before the grab, or the picture would show the previous
        // layout.
        testsupport::runUntilSettled();
        window->grab().save(QDir(folder).filePath(name + QLatin1Char('-') + suffix + QStringLiteral(".png")));
    }
    // The calling test goes on with the same window, so its old size is restored and settled.
    window->resize(was);
    testsupport::runUntilSettled();
}

class DiscoverPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session is set before the user is cached, and both must carry the same id. Nothing
        // of the session is persisted.
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a42"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("42") });
        QNUser user;
        user.id = QStringLiteral("42");
        user.status = QStringLiteral("normal");
        testsupport::runTask(manager.cacheLoginUser(user));
        testsupport::drainEvents();
    }

    // Counts from the start of the test, so a check in the middle has to include the earlier
    // loads.
    [[nodiscard]] int sent(const QString &method, const QString &path) const
    {
        return net.server.requestCount(method, path);
    }

    // The order of these members matters. The manager uses the clock of net and the preferences,
    // and the container holds a plain pointer to the manager. Members are destroyed in reverse, so
    // the container goes before what it points to.
    testsupport::NetworkClientFixture net;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>([this] { return preferences; }, net.clock) };
    ProviderContainer container { {
        networkClientProvider.overrideWithValue(net.client()),
        qnUserManagerProvider.overrideWithValue(&manager),
    } };
};

} // namespace discoverpagetest
