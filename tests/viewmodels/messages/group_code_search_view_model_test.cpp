/*
 * Runs the group code search through the real network repository against a loopback server. Typed
 * text is normalised and checked, sent as a query value, and the answer ends up in the state as
 * either a result or a message, with isSearching set in between. An edit or a caller that is no
 * longer current cuts this path short. Tests wait for a search with runTask, or start it with
 * fireAndForget when something must happen while it is still running.
 */
#include "viewmodels/messages/group_code_search_view_model.h"

#include "api/chat/network_group_discovery_repository.h"
#include "api/client/network_client_fixture.h"
#include "async/fire_and_forget.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kGroupSearchPath = QStringLiteral("/api/v1/chat-groups/search");

// One finished page, whatever the number of groups: none stands for an unknown code, one for a
// hit, two for an ambiguous answer.
Json codeSearchAnswer(Json items)
{
    return Json { { "items", std::move(items) }, { "next_cursor", nullptr }, { "has_more", false } };
}

Json codeSearchGroup(Json fields)
{
    Json group { { "id", 304 }, { "name", "插画同好会" }, { "group_status", "active" }, { "member_count", 3 },
        { "my_status", "none" }, { "join_policy", "approval" } };
    // Given fields replace the defaults or add to them, as member_limit does. Anything that is not
    // an object, such as null, leaves the defaults as they are.
    if (fields.is_object())
        group.update(fields);
    return group;
}

// A full code is "group_" and eight letters or digits once the spaces around it are gone. Seven or
// nine characters, a hyphen or a leading x are refused, so the whole text must match and not just
// a part of it.
TEST(GroupCodeSearchViewModelTest, OnlyAFullCodeIsSentTrimmedAndInLowerCase)
{
    // No value in sent means that the text must be refused before any request goes out.
    struct Row {
        const char *typed;
        std::optional<QString> sent;
    };
    const QList<Row> rows {
        { "GROUP_A1B2C3D4 ", QStringLiteral("group_a1b2c3d4") },
        { "\u3000group_00000304\t", QStringLiteral("group_00000304") },
        { "group_a1b2c3d", std::nullopt },
        { "group_a1b2c3d4e", std::nullopt },
        { "group_a1b2-3d4", std::nullopt },
        { "group_a1b2c3d4\n", QStringLiteral("group_a1b2c3d4") },
        { "xgroup_a1b2c3d4", std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        // A new server for each row, so the request counts start at zero.
        testsupport::NetworkClientFixture f;
        // The empty answer makes an accepted code end in kNotFound, which tells it apart from a
        // refused one ending in kFormatHint.
        f.server.on(QStringLiteral("GET"), kGroupSearchPath, FakeResponse::envelope(codeSearchAnswer(Json::array())));
        GroupCodeSearchViewModel holder(
            std::make_shared<NetworkGroupDiscoveryRepository>(f.client()), [] { return true; });
        // Decoded as UTF-8 because one row begins with an ideographic space, which has to be
        // trimmed like an ordinary one.
        testsupport::runTask(holder.search(QString::fromUtf8(row.typed)));
        if (row.sent) {
            ASSERT_EQ(f.server.requests().size(), 1);
            EXPECT_EQ(f.server.requests().first().queryValue(QStringLiteral("group_code")), *row.sent);
            EXPECT_EQ(holder.state().message, GroupCodeSearchViewModel::kNotFound);
        } else {
            EXPECT_TRUE(f.server.requests().isEmpty());
            EXPECT_EQ(holder.state().message, GroupCodeSearchViewModel::kFormatHint);
        }
        // Holds on both paths: a refused code must not leave the search marked as running.
        EXPECT_FALSE(holder.state().isSearching);
    }
}

TEST(GroupCodeSearchViewModelTest, TheResultSaysWhetherAndHowTheGroupCanBeJoined)
{
    struct Row {
        const char *name;
        Json fields;
        QString status;
    };
    // The rows fix which rule wins. The joined group has 3 members and a limit of 3, yet
    // membership is reported before fullness. At 50 of 50 fullness wins over an open policy. A
    // limit of 0 means no limit, so 5000 members do not make a group full.
    const QList<Row> rows {
        { "joined", Json { { "my_status", "active" }, { "member_limit", 3 } }, QStringLiteral("已加入") },
        { "pending", Json { { "my_status", "pending" } }, QStringLiteral("申请审核中") },
        { "full", Json { { "member_limit", 50 }, { "member_count", 50 }, { "join_policy", "open" } },
            QStringLiteral("群成员已满") },
        { "no limit", Json { { "member_limit", 0 }, { "member_count", 5000 }, { "join_policy", "open" } },
            QStringLiteral("符合条件可加入，无需审核") },
        { "approval", Json::object(), QStringLiteral("入群需审核") },
        { "invite only", Json { { "join_policy", "invite_only" } }, QStringLiteral("入群规则请查看详情") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ChatGroupSummary group = ChatGroupSummary::fromJson(codeSearchGroup(row.fields));
        EXPECT_EQ(GroupCodeSearchViewModel::resultStatus(group), row.status);
    }
    // The defaults have 3 members and the approval policy, so the first line joins the count to
    // the same status text as in the approval row.
    EXPECT_EQ(GroupCodeSearchViewModel::resultSubtitle(ChatGroupSummary::fromJson(codeSearchGroup({}))),
        QStringLiteral("3 人 · 入群需审核\n查看社群详情"));
}

TEST(GroupCodeSearchViewModelTest, FailuresBecomeTheMessageAndTheSheetStaysUsable)
{
    struct Row {
        const char *name;
        bool refused;
        FakeResponse reply;
        QString message;
    };
    // Three kinds of failure: no connection, a business code inside an HTTP 200 whose own message
    // is passed on, and an answer with two groups where one code should name only one.
    const QList<Row> rows {
        { "connection", true, FakeResponse::envelope(Json::object()), GroupCodeSearchViewModel::kOffline },
        { "business", false, FakeResponse::json(200, Json { { "code", 40010 }, { "message", "该社群暂不可查找" } }),
            QStringLiteral("该社群暂不可查找") },
        { "two groups", false,
            FakeResponse::envelope(codeSearchAnswer(Json::array({ codeSearchGroup({}), codeSearchGroup({}) }))),
            QString() },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::NetworkClientFixture f;
        f.refused = row.refused;
        f.server.on(QStringLiteral("GET"), kGroupSearchPath, row.reply);
        GroupCodeSearchViewModel holder(
            std::make_shared<NetworkGroupDiscoveryRepository>(f.client()), [] { return true; });
        testsupport::runTask(holder.search(QStringLiteral("group_00000304")));
        // Checked before the optional is dereferenced below.
        ASSERT_TRUE(holder.state().message.has_value());
        // The row for two groups names no text, so for it only the presence of a message is
        // required.
        if (!row.message.isEmpty())
            EXPECT_EQ(*holder.state().message, row.message);
        EXPECT_FALSE(holder.state().result);
        EXPECT_FALSE(holder.state().isSearching);
    }
}

TEST(GroupCodeSearchViewModelTest, ASecondTapWhileTheSearchRunsSendsNothing)
{
    testsupport::NetworkClientFixture f;
    // The delay keeps the first search open while the next two taps are made.
    f.server.on(QStringLiteral("GET"), kGroupSearchPath, [](const RecordedRequest &) {
        FakeResponse reply = FakeResponse::envelope(codeSearchAnswer(Json::array({ codeSearchGroup({}) })));
        return reply.withDelay(100);
    });
    GroupCodeSearchViewModel holder(std::make_shared<NetworkGroupDiscoveryRepository>(f.client()), [] { return true; });
    bool firstDone = false;
    // A coroutine does not keep a lambda's captures alive, so the holder and the flag come in as
    // reference parameters. Both must outlive the run, which is why the test waits for the flag
    // before it ends.
    auto first = [](GroupCodeSearchViewModel &h, bool &done) -> QCoro::Task<void> {
        co_await h.search(QStringLiteral("group_00000304"));
        done = true;
    };
    fireAndForget(first(holder, firstDone));
    // Returns without waiting for the first search. The tap after it has a malformed code and
    // still sets no message, so the check for a running search comes before the format check.
    testsupport::runTask(holder.search(QStringLiteral("group_00000304")));
    testsupport::runTask(holder.search(QStringLiteral("bad")));
    EXPECT_TRUE(holder.state().isSearching);
    EXPECT_FALSE(holder.state().message) << "the refused tap shows no format hint";
    testsupport::runUntil([&] { return firstDone; });
    // Counted only after the first search has finished, so a request from either extra tap would
    // show here.
    EXPECT_EQ(f.server.requests().size(), 1);
    ASSERT_TRUE(holder.state().result);
    // Once it answered, the same code may be searched again.
    testsupport::runTask(holder.search(QStringLiteral("group_00000304")));
    EXPECT_EQ(f.server.requests().size(), 2);
}

TEST(GroupCodeSearchViewModelTest, AnEditDropsTheRunningSearchAndAStaleCallerChoosesNothing)
{
    testsupport::NetworkClientFixture f;
    // Counts the requests to choose the delay: only the first answer is held back.
    int answered = 0;
    f.server.on(QStringLiteral("GET"), kGroupSearchPath, [&](const RecordedRequest &) {
        ++answered;
        FakeResponse reply = FakeResponse::envelope(codeSearchAnswer(Json::array({ codeSearchGroup({}) })));
        // The first answer comes late, after the edit and the second search.
        return answered == 1 ? reply.withDelay(300) : reply;
    });
    // The holder asks through the reference each time, so changing this variable later takes
    // effect without building a new holder.
    bool current = true;
    GroupCodeSearchViewModel holder(
        std::make_shared<NetworkGroupDiscoveryRepository>(f.client()), [&] { return current; });
    bool firstDone = false;
    auto first = [](GroupCodeSearchViewModel &h, bool &done) -> QCoro::Task<void> {
        co_await h.search(QStringLiteral("group_00000304"));
        done = true;
    };
    fireAndForget(first(holder, firstDone));
    // Already true when fireAndForget returns: the flag is set before the search first suspends.
    EXPECT_TRUE(holder.state().isSearching);
    holder.edited();
    EXPECT_FALSE(holder.state().isSearching) << "an edit enables the button again";
    // Accepted although the first request is still unanswered, since the edit gave up that search.
    // Its answer arrives at once, ahead of the delayed one.
    testsupport::runTask(holder.search(QStringLiteral("group_00000305")));
    ASSERT_TRUE(holder.state().result);
    // Taken just before the second edit, which clears the result and adds one. A late answer that
    // still wrote to the state would bring back a result or move the number further than that.
    const quint64 generation = holder.state().generation;
    holder.edited();
    testsupport::runUntil([&] { return firstDone; });
    EXPECT_FALSE(holder.state().result) << "the late answer of the first search changed nothing";
    EXPECT_EQ(holder.state().generation, generation + 1);

    testsupport::runTask(holder.search(QStringLiteral("group_00000305")));
    ASSERT_TRUE(holder.state().result);
    // The id comes from the answered group, 304, and not from the typed code, which ends in 305.
    EXPECT_EQ(holder.chooseResult(), 304);
    current = false;
    EXPECT_EQ(holder.chooseResult(), std::nullopt);
    // Remembered so that the check depends on the difference and not on how many searches ran
    // before.
    const qsizetype sent = f.server.requests().size();
    testsupport::runTask(holder.search(QStringLiteral("group_00000305")));
    EXPECT_EQ(f.server.requests().size(), sent) << "no search once the caller is not current";
}

} // namespace
