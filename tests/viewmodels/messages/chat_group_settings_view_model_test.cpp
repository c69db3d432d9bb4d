#include "viewmodels/messages/chat_group_settings_view_model.h"

#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "async/fire_and_forget.h"
#include "platform/http/http_client.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_access_store.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runUntil;

const QString kSettingsGroupPath = QStringLiteral("/api/v1/chat-groups/302");

Json settingsMember(qint64 userId, const char *role, const char *nickname)
{
    return Json { { "user_id", userId }, { "role", role }, { "status", "active" }, { "nickname", nickname },
        { "version", 1 } };
}

Json settingsPage(Json items)
{
    return Json { { "items", std::move(items) }, { "has_more", false } };
}

// Group 302 as the local platform gives it, with the viewer's membership.
Json settingsGroup(const char *role, qint64 version = 5, const char *status = "active", const char *membership = "active")
{
    return Json { { "id", 302 }, { "name", "周末约饭" }, { "status", status }, { "member_count", 4 },
        { "join_policy", "open" }, { "provider_group_id", "g_302" }, { "version", version },
        { "search_by_code_enabled", false }, { "read_receipts_enabled", true }, { "group_code", "302302" },
        { "membership", Json { { "role", role }, { "status", membership } } } };
}

// A signed-in account whose network client talks to the loopback server, which serves group 302.
class ChatGroupSettingsViewModelTest : public ::testing::Test {
protected:
    FakeApiServer server;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<ChatGroupSettingsViewModel> model;
    QStringList toasts;
    Json group = settingsGroup("owner");

    void SetUp() override
    {
        HttpClientOptions options;
        options.baseUrl = server.baseUrl() + QStringLiteral("/api/v1");
        NetworkClientSettings settings;
        settings.httpClient = std::make_shared<HttpClient>(std::move(options));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(std::make_shared<NetworkClient>(std::move(settings))) });
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("access-2"), QStringLiteral("entry_home"), QStringLiteral("refresh"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("10002") });
        server.on(QStringLiteral("GET"), kSettingsGroupPath, [this](const RecordedRequest &) {
            return FakeResponse::envelope(group);
        });
        server.on(QStringLiteral("GET"), kSettingsGroupPath + QStringLiteral("/management-changes/pending"),
            FakeResponse::envelope(Json { { "status", "idle" } }));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/chat_groups/302/conversation_preferences"),
            FakeResponse::envelope(Json { { "mute_notifications", false }, { "pinned", false }, { "version", 2 } }));
        serveMembers(Json::array({ settingsMember(10002, "owner", "陈一舟") }),
            Json::array({ settingsMember(10001, "admin", "林小雨") }),
            Json::array({ settingsMember(10003, "member", "阿杰"), settingsMember(10001, "admin", "林小雨（新）"),
                settingsMember(10002, "owner", "陈一舟"), settingsMember(10005, "guest", "小北") }));
    }

    void TearDown() override
    {
        model.reset();
        container.reset();
        testsupport::drainEvents();
    }

    void serveMembers(Json owners, Json admins, Json members)
    {
        server.on(QStringLiteral("GET"), kSettingsGroupPath + QStringLiteral("/members"),
            [owners, admins, members](const RecordedRequest &request) {
                const QString role = request.queryValue(QStringLiteral("role")).value_or(QString());
                return FakeResponse::envelope(settingsPage(role == u"owner" ? owners : role == u"admin" ? admins : members));
            });
    }

    void open()
    {
        model = std::make_unique<ChatGroupSettingsViewModel>(*container, 302);
        QObject::connect(model.get(), &ChatGroupSettingsViewModel::toastRequested, model.get(),
            [this](const QString &text) { toasts.append(text); });
        model->start();
        runUntil([this] { return !model->state().loading; });
    }

    void settle(QCoro::Task<void> task)
    {
        bool done = false;
        auto run = [](QCoro::Task<void> task, bool &done) -> QCoro::Task<void> {
            co_await std::move(task);
            done = true;
        };
        fireAndForget(run(std::move(task), done));
        runUntil([&done] { return done; });
    }

    static ChatGroupSettingsViewModel::Confirm answer(bool value, int *asked = nullptr)
    {
        return [value, asked]() -> QCoro::Task<bool> {
            if (asked)
                ++*asked;
            co_return value;
        };
    }

    [[nodiscard]] int sent(const QString &method, const QString &path) const { return server.requestCount(method, path); }
};

TEST_F(ChatGroupSettingsViewModelTest, MembersOfTheThreePagesAreListedOnceOwnersThenAdminsWithTheLatestRecord)
{
    open();
    const ChatGroupSettingsState &state = model->state();
    ASSERT_TRUE(state.detail && state.preference);
    QStringList names;
    for (const ChatGroupMember &member : state.members)
        names << member.nickname;
    // The admin met again on the members page keeps its place among the admins with that page's record; the
    // unknown role goes with the members.
    EXPECT_EQ(names, (QStringList { QStringLiteral("陈一舟"), QStringLiteral("林小雨（新）"), QStringLiteral("阿杰"),
                         QStringLiteral("小北") }));
    EXPECT_TRUE(state.isOwner());
    EXPECT_TRUE(state.isManager());
    EXPECT_TRUE(state.mayInvite());
    EXPECT_EQ(state.previewMembers().size(), 4);
}

TEST_F(ChatGroupSettingsViewModelTest, AnEndedGroupOrMembershipShowsItsTextAndEndsTheChatAccess)
{
    struct Case {
        const char *status;
        const char *membership;
        QString text;
        bool dissolved;
    };
    const QList<Case> cases {
        { "active", "left", QStringLiteral("你已不在该群聊，无法使用群设置"), false },
        { "suspended", "active", QStringLiteral("群聊已停用，无法使用群设置"), false },
        // Last: a dissolved mark is never lifted again.
        { "dissolved", "active", QStringLiteral("群聊已解散，无法使用群设置"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        group = settingsGroup("member", 5, c.status, c.membership);
        open();
        EXPECT_EQ(model->state().unavailableMessage, c.text);
        EXPECT_FALSE(model->state().preference.has_value());
        const GroupAccessEndRef ended = container->read(groupAccessProvider).entry(QStringLiteral("g_302"));
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->dissolved, c.dissolved);
        model.reset();
    }
}

TEST_F(ChatGroupSettingsViewModelTest, ANotFoundDetailShowsThatTheStateIsUnconfirmedAndRetryLoadsAgain)
{
    server.on(QStringLiteral("GET"), kSettingsGroupPath,
        FakeResponse::json(404, Json { { "code", 40401 }, { "message", "群聊不存在或已解散" } }));
    open();
    ASSERT_TRUE(model->state().loadError.has_value());
    EXPECT_EQ(model->errorMessage(), ChatGroupSettingsViewModel::kUnconfirmed);
    // The first read and the second, direct one.
    EXPECT_EQ(sent(QStringLiteral("GET"), kSettingsGroupPath), 2);

    server.on(QStringLiteral("GET"), kSettingsGroupPath, [this](const RecordedRequest &) { return FakeResponse::envelope(group); });
    settle(model->load());
    EXPECT_FALSE(model->state().loadError.has_value());
    EXPECT_TRUE(model->state().detail.has_value());
}

TEST_F(ChatGroupSettingsViewModelTest, SwitchesThatChangeNothingOrAreCancelledSendNothing)
{
    group["join_policy"] = "approval";
    open();
    settle(model->setApproval(true));
    int asked = 0;
    settle(model->setDiscovery(true, answer(false, &asked)));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(model->state().busy);
    EXPECT_EQ(sent(QStringLiteral("PATCH"), kSettingsGroupPath), 0);
    EXPECT_EQ(sent(QStringLiteral("PUT"), kSettingsGroupPath + QStringLiteral("/discovery")), 0);

    // Switching discovery off asks nothing.
    group["search_by_code_enabled"] = true;
    settle(model->load());
    server.on(QStringLiteral("PUT"), kSettingsGroupPath + QStringLiteral("/discovery"), [this](const RecordedRequest &request) {
        EXPECT_EQ(request.header("If-Match"), QByteArrayLiteral("5"));
        Json answer = group;
        answer["search_by_code_enabled"] = false;
        answer["version"] = 6;
        return FakeResponse::envelope(answer);
    });
    settle(model->setDiscovery(false, answer(true, &asked)));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(model->state().detail->searchByCodeEnabled);
    EXPECT_EQ(toasts.last(), QStringLiteral("已关闭群号查找，已有成员和邀请不受影响"));
}

TEST_F(ChatGroupSettingsViewModelTest, ADiscoveryChangeWhoseAnswerIsLostIsReadBack)
{
    open();
    server.on(QStringLiteral("PUT"), kSettingsGroupPath + QStringLiteral("/discovery"), [this](const RecordedRequest &) {
        // The change is made, but its answer never arrives in a readable form.
        group["search_by_code_enabled"] = true;
        group["version"] = 6;
        return FakeResponse::raw(502, QByteArrayLiteral("bad gateway"));
    });
    settle(model->setDiscovery(true, answer(true)));
    EXPECT_TRUE(model->state().detail->searchByCodeEnabled);
    EXPECT_EQ(model->state().detail->version, 6);
    EXPECT_EQ(toasts.last(), QStringLiteral("已确认：群号查找已开启"));
}

TEST_F(ChatGroupSettingsViewModelTest, AReadReceiptAnswerThatIsNotNewerOrIsStaleShowsItsTextAndReloads)
{
    struct Case {
        FakeResponse response;
        QString text;
    };
    Json sameVersion = group;
    sameVersion["read_receipts_enabled"] = false;
    const QList<Case> cases {
        { FakeResponse::envelope(sameVersion), QStringLiteral("暂时无法确认保存结果，请查看刷新后的群设置") },
        { FakeResponse::json(409, Json { { "code", 40904 }, { "message", "群设置已更新，请刷新后重试" } }),
            QStringLiteral("群设置已被其他管理员修改，请确认最新设置后重试") },
        { FakeResponse::json(403, Json { { "code", 40300 }, { "message", "无权限" } }),
            QStringLiteral("管理权限已变化，请查看刷新后的群设置") },
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        server.on(QStringLiteral("PUT"), kSettingsGroupPath + QStringLiteral("/read-receipts"), c.response);
        const int reads = sent(QStringLiteral("GET"), kSettingsGroupPath);
        settle(model->setReadReceipts(false, answer(true)));
        EXPECT_EQ(toasts.last(), c.text);
        EXPECT_EQ(sent(QStringLiteral("GET"), kSettingsGroupPath), reads + 1);
        EXPECT_TRUE(model->state().detail->readReceiptsEnabled);
        EXPECT_FALSE(model->state().busy);
    }
}

TEST_F(ChatGroupSettingsViewModelTest, AdminChangesSendEveryPromotionBeforeTheDemotionAndNothingWhenUnchanged)
{
    serveMembers(Json::array({ settingsMember(10002, "owner", "陈一舟") }),
        Json::array({ settingsMember(10001, "admin", "林小雨") }),
        Json::array({ settingsMember(10003, "member", "阿杰"), settingsMember(10005, "member", "小北") }));
    open();
    QList<QSet<qint64>> offered;
    const auto choose = [&offered](QSet<qint64> chosen) {
        return [&offered, chosen](QList<ChatGroupMember> candidates, QSet<qint64> admins) -> QCoro::Task<std::optional<QSet<qint64>>> {
            for (const ChatGroupMember &member : candidates)
                EXPECT_NE(member.role, QStringLiteral("owner"));
            offered.append(admins);
            co_return chosen;
        };
    };
    settle(model->editAdmins(choose({ 10001 })));
    EXPECT_EQ(sent(QStringLiteral("POST"), kSettingsGroupPath + QStringLiteral("/management-changes")), 0);
    EXPECT_TRUE(toasts.isEmpty());

    QStringList actions;
    server.on(QStringLiteral("POST"), kSettingsGroupPath + QStringLiteral("/management-changes"),
        [&actions](const RecordedRequest &request) {
            actions << QString::fromStdString(request.json->value("action", std::string()));
            return FakeResponse::envelope(Json { { "id", "c" + std::to_string(actions.size()) }, { "status", "completed" } });
        });
    settle(model->editAdmins(choose({ 10003, 10005 })));
    EXPECT_EQ(actions, (QStringList { QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("member") }));
    EXPECT_EQ(offered.last(), (QSet<qint64> { 10001 }));
    EXPECT_EQ(toasts.last(), QStringLiteral("群管理员已更新"));
}

TEST_F(ChatGroupSettingsViewModelTest, AnOwnerWithoutADissolutionTokenIsToldSoWithoutAQuestion)
{
    open();
    int asked = 0;
    settle(model->dissolveGroup(answer(true, &asked)));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(toasts.last(), ChatGroupSettingsViewModel::kNoDissolutionToken);
    EXPECT_EQ(sent(QStringLiteral("POST"), QStringLiteral("/api/v1/chat_groups/302/dissolutions")), 0);

    // A member's "退出群聊" answered "取消" sends nothing either.
    group = settingsGroup("member");
    settle(model->load());
    settle(model->leaveGroup(answer(false, &asked)));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sent(QStringLiteral("DELETE"), kSettingsGroupPath + QStringLiteral("/membership")), 0);
}

TEST_F(ChatGroupSettingsViewModelTest, AMemberSeesNoManagerRowsAndCannotCreateAnInviteCode)
{
    group = settingsGroup("member");
    open();
    EXPECT_FALSE(model->state().isManager());
    EXPECT_TRUE(model->state().mayInvite());
    EXPECT_EQ(model->state().previewMembers().size(), 4);
    bool shown = false;
    settle(model->showInviteCode([&shown](ChatGroupDetail, ChatGroupInviteCode) -> QCoro::Task<void> {
        shown = true;
        co_return;
    }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(sent(QStringLiteral("POST"), QStringLiteral("/api/v1/chat_groups/302/invite_codes")), 0);
}

} // namespace
