#pragma once

#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client_fixture.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/cursor_page.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/common/toast_kind.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace groupscreens {

using testsupport::cursorPage;
using testsupport::LastPage;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// A member row as the server answers it.
inline Json memberRow(qint64 userId, const char *nickname, const char *role = "member", int version = 1)
{
    return Json { { "user_id", userId }, { "nickname", nickname }, { "role", role }, { "status", "active" },
        { "version", version } };
}

// A group as GET "/chat-groups/{id}" answers it for a viewer of that role and membership.
inline Json groupDetail(qint64 id, const char *role, const char *membership, qint64 memberCount = 5)
{
    return Json { { "id", id }, { "name", "周末约饭" }, { "status", "active" }, { "member_count", memberCount },
        { "join_policy", "open" }, { "provider_group_id", "@TGS#" + std::to_string(id) }, { "sync_status", "synced" },
        { "can_enter_chat", std::string(membership) == "active" },
        { "membership", Json { { "role", role }, { "status", membership } } }, { "version", 3 } };
}

// A signed-in account (user 42) whose group repository talks to the loopback server; the screen holders run on
// their own fake clock.
struct ChatGroupScreenFixture : testsupport::NetworkClientFixture {
    testsupport::FakeClock screenClock;
    ProviderContainer container { {
        chatGroupRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ChatGroupRepository>(std::make_shared<NetworkChatGroupRepository>(client()))),
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("42") }),
    } };
    QStringList toasts;
    QList<ToastKind> toastKinds; // beside toasts, where a test records them

    // Answers GET "/api/v1/chat-groups/{id}" with whatever detail() gives at the time.
    void serveDetail(qint64 id, std::function<Json()> detail)
    {
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/%1").arg(id),
            [detail](const RecordedRequest &) { return FakeResponse::envelope(detail()); });
    }

    // Answers the member list of the group by its "role" query from rows; a row's role decides its list.
    void serveMembers(qint64 id, std::function<Json(const RecordedRequest &request)> answer)
    {
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/%1/members").arg(id),
            [answer](const RecordedRequest &request) { return FakeResponse::envelope(answer(request)); });
    }

    [[nodiscard]] static Json rowsOfRole(const Json &rows, const RecordedRequest &request)
    {
        const QString role = request.queryValue(QStringLiteral("role")).value_or(QString());
        Json items = Json::array();
        for (const Json &row : rows)
            if (role.isEmpty() || QString::fromStdString(row["role"].get<std::string>()) == role)
                items.push_back(row);
        return items;
    }

    [[nodiscard]] int count(const QString &method, const QString &path) const
    {
        return server.requestCount(method, path);
    }
    [[nodiscard]] QList<RecordedRequest> sent(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : server.requests())
            if (request.method == method && request.path == path)
                found.append(request);
        return found;
    }

    ~ChatGroupScreenFixture() { endRequests(); }
};

} // namespace groupscreens
