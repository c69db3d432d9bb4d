/*
 * Supplies the JSON answers, the recording prompts and the signed-in environment that the post
 * page tests build on. A test puts answers on `net.server`; the page reaches them through the
 * client that `container` hands out, and what it does comes back as recorded requests, filtered by
 * `sent()`, or as entries in the lists of `prompts`. `SetUp()` signs in before a test creates its
 * page, and calling `signIn()` again later plays an account switch. Members are declared in the
 * order they depend on each other, with the container last, so it is destroyed before what it
 * points to.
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
#include "stores/membership/membership_capabilities_providers.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "utils/json.h"
#include "viewmodels/bookmark/bookmark_move_sheet_view_model.h"
#include "viewmodels/post/post_detail_prompts.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include <memory>
#include <optional>

// The post detail screen against the loopback API, signed in as user 77, with scripted prompts.
namespace postdetailtest {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

inline QString commentsPath(qint64 postId)
{
    return QStringLiteral("/api/v2/posts/%1/comments").arg(postId);
}

inline QString postPath(qint64 postId)
{
    return QStringLiteral("/api/v2/posts/%1").arg(postId);
}

// A comment as the server sends it; time is "2026-01-01T10:MM:00Z" for the given minute, none below 0.
inline Json commentJson(qint64 id, int minute, qint64 authorId = 5, Json extra = Json::object())
{
    Json json = Json::object();
    json["id"] = id;
    json["author"] = Json {{"id", authorId}, {"display_name", QStringLiteral("用户%1").arg(authorId).toStdString()}};
    json["content"] = QStringLiteral("评论 %1").arg(id).toStdString();
    // The minute is padded to two digits, so 7 gives 10:07:00; tests use it to fix the sort order.
    if (minute >= 0)
        json["created_at"] = QStringLiteral("2026-01-01T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0')).toStdString();
    // Applied last, so `extra` can replace the defaults above. It replaces whole keys and does not
    // merge nested objects.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json[it.key()] = it.value();
    return json;
}

// With only `items` given this is a final page: the cursor is null and nothing more follows.
// `comment_count` is left out entirely unless a value is passed.
inline Json pageJson(Json items, std::optional<QString> next = std::nullopt, bool hasMore = false,
    std::optional<qint64> commentCount = std::nullopt)
{
    Json json = testsupport::cursorPage(std::move(items), next ? Json(next->toStdString()) : Json(nullptr), hasMore);
    if (commentCount)
        json["comment_count"] = *commentCount;
    return json;
}

// The default author 5 is not the signed-in user. Tests rely on the counts set here, for example
// 10 likes becoming 11 after a like.
inline Json postJson(qint64 id, qint64 authorId = 5, Json extra = Json::object())
{
    Json json = Json::object();
    json["id"] = id;
    json["author"] = Json {{"id", authorId}, {"display_name", "作者"}};
    json["title"] = "标题";
    json["content"] = "正文";
    json["like_count"] = 10;
    json["comment_count"] = 3;
    json["viewer"] = Json {{"is_liked", false}, {"is_bookmarked", false}};
    // A `viewer` passed in `extra` replaces the default object, so flags it does not name are
    // absent from the answer.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json[it.key()] = it.value();
    return json;
}

// Records every prompt; confirmations and report filings answer as scripted.
class ScriptedPostDetailPrompts final : public PostDetailPrompts {
public:
    QList<QPair<QString, PostDetailToastType>> toasts;
    QStringList opened;
    QStringList confirmations;
    QStringList reports;
    QList<bool> closed;
    QList<bool> focus;
    bool confirmAnswer = true;
    bool reportAnswer = true;

    // The title is recorded before the answer is given, so declined confirmations appear in the
    // list as well. Nothing is awaited, so the task is complete when the call returns.
    QCoro::Task<bool> confirmDelete(QString title, QString) override
    {
        confirmations << title;
        co_return confirmAnswer;
    }
    // Recorded as type, id and title in one string, for example "comment:8:举报评论".
    QCoro::Task<bool> report(QString targetType, qint64 targetId, QString title) override
    {
        reports << QStringLiteral("%1:%2:%3").arg(targetType).arg(targetId).arg(title);
        co_return reportAnswer;
    }
    QList<qint64> shared;
    QCoro::Task<void> share(qint64 postId) override
    {
        shared << postId;
        co_return;
    }
    void toast(const QString &text, PostDetailToastType type) override { toasts.append({text, type}); }
    void open(const QString &path) override { opened << path; }
    // Keeps the result passed along, so a test can tell with which value the page was closed, and
    // that it was closed once.
    void close(bool result) override { closed << result; }
    void setComposerFocus(bool focused) override { focus << focused; }
    bool current = true;
    [[nodiscard]] bool isCurrentRoute() const override { return current; }
    // "post id:group or -:new or old" for every bookmark group sheet shown.
    QStringList groupSheets;
    // Returns without using the sheet, as if the viewer had picked nothing. A bookmark of post 5
    // without a group is noted as "5:-:new". The two expectations fail the running test from in
    // here, whichever test opened the sheet.
    QCoro::Task<void> chooseBookmarkGroup(std::shared_ptr<BookmarkMoveSheetViewModel> sheet) override
    {
        const BookmarkMoveSheetArgs &args = sheet->args();
        groupSheets << QStringLiteral("%1:%2:%3")
                           .arg(args.relation.postId, args.relation.groupId.value_or(QStringLiteral("-")),
                               args.newBookmark ? QStringLiteral("new") : QStringLiteral("old"));
        EXPECT_TRUE(args.capabilityGated);
        EXPECT_FALSE(args.unavailable);
        co_return;
    }

    // Gives an empty string when there was no toast, whereas reading `toasts.last()` directly
    // needs at least one entry.
    [[nodiscard]] QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last().first; }
};

class PostDetailFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        signIn(QStringLiteral("77"));
    }

    // The session changes first, then the user is cached under the same id. Draining the events
    // lets the reactions already queued run before the caller goes on.
    void signIn(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a") + userId, QStringLiteral("entry_home"), QStringLiteral("r"),
                {.persist = false, .startsNewAuthentication = true, .userId = userId});
        QNUser user;
        user.id = userId;
        user.status = QStringLiteral("normal");
        testsupport::runTask(manager.cacheLoginUser(user));
        testsupport::drainEvents();
    }

    // Matches method and path exactly, in order of arrival. The query is not part of the path, so
    // paged reads are included, while a longer path such as a comment's context is not.
    [[nodiscard]] QList<RecordedRequest> sent(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : net.server.requests())
            if (request.method == method && request.path == path)
                out << request;
        return out;
    }

    testsupport::NetworkClientFixture net;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Uses `preferences` and `net.clock`, so both have to be declared above it.
    QNUserManager manager {std::make_shared<SharedPreferencesQNUserPersistence>([this] { return preferences; }, net.clock)};
    ScriptedPostDetailPrompts prompts;
    // The membership benefits switch, which decides whether bookmark groups are offered.
    bool groupBenefits = false;
    ProviderContainer container {{
        networkClientProvider.overrideWithValue(net.client()),
        qnUserManagerProvider.overrideWithValue(&manager),
        membershipModuleCapabilitiesProvider.overrideWith([this](Ref) -> QCoro::Task<MembershipModuleCapabilities> {
            // `groupBenefits` is read when this provider runs, so a test has to set it before the
            // page first asks for the capabilities.
            MembershipModuleCapabilities capabilities;
            capabilities.moduleEnabled = true;
            capabilities.benefitsEnabled = groupBenefits;
            co_return capabilities;
        }),
    }};
};

} // namespace postdetailtest
