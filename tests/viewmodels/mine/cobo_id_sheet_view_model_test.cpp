/*
 * Drives CoboIdSheetViewModel against a fake HTTP server and checks what it sends, shows and
 * signals. The fixture hands the view model a network repository, an active check and a
 * confirmation coroutine; the last two read fixture flags when called, so a test can change the
 * answers after construction. runTask carries a save to its end, and the test then reads state(),
 * the signal spies and the requests the server recorded. Calling SetUp again inside a test gives a
 * freshly loaded view model but keeps the recorded requests.
 */
#include "viewmodels/mine/cobo_id_sheet_view_model.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/profile/cobo_id_settings.h"
#include "api/profile/network_cobo_id_repository.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kCoboIdPath = QStringLiteral("/api/v1/me/cobo-id");

Json changeable(const char *id)
{
    return Json { { "cobo_id", id }, { "can_change", true }, { "cooldown_days", 180 }, { "profile_version", 2 } };
}

// Reads through the server; a change never reaches it (the connection fails).
class UnreachableChange final : public CoboIdRepository {
public:
    explicit UnreachableChange(std::shared_ptr<CoboIdRepository> reads)
        : m_reads(std::move(reads))
    {
    }
    QCoro::Task<CoboIdSettings> fetch() override { return m_reads->fetch(); }
    QCoro::Task<CoboIdSettings> change(QString, QString) override
    {
        throw ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败，请检查网络设置"));
        // The co_return makes this function a coroutine, so the exception is kept in the task and
        // thrown where the caller awaits it. Without it the throw would leave the plain call to
        // change().
        co_return CoboIdSettings {};
    }

private:
    std::shared_ptr<CoboIdRepository> m_reads;
};

class CoboIdSheetViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before load() below, which already asks for it.
        f.server.on(QStringLiteral("GET"), kCoboIdPath, FakeResponse::envelope(changeable("xiaoyu")));
        viewModel = std::make_unique<CoboIdSheetViewModel>(CoboIdSheetViewModel::Dependencies {
            std::make_shared<NetworkCoboIdRepository>(f.client()), [this] { return active; },
            [this](QString, QString message) -> QCoro::Task<bool> {
                confirmations.append(message);
                co_return confirm;
            } });
        runTask(viewModel->load());
    }

    [[nodiscard]] int changes() const
    {
        // Covers the whole life of the fixture, as SetUp does not clear the server's record.
        int sent = 0;
        for (const RecordedRequest &request : f.server.requests())
            sent += request.method == QStringLiteral("PUT");
        return sent;
    }

    // Declared before viewModel and so destroyed after it, since the repository inside the view
    // model works through this client.
    NetworkClientFixture f;
    std::unique_ptr<CoboIdSheetViewModel> viewModel;
    QStringList confirmations;
    bool confirm = true;
    bool active = true;
};

// The unchanged ID closes at once; IDs outside the rules are refused with one message; neither is sent.
TEST_F(CoboIdSheetViewModelTest, RefusesWhatTheRulesForbidWithoutARequest)
{
    QSignalSpy closed(viewModel.get(), &CoboIdSheetViewModel::closeRequested);
    runTask(viewModel->save(QStringLiteral(" xiaoyu ")));
    ASSERT_EQ(closed.size(), 1);
    // The empty optional tells the listener that nothing changed. The padded input equals xiaoyu
    // only once trimmed.
    EXPECT_FALSE(closed.first().first().value<std::optional<CoboIdSettings>>());

    // In order: a leading digit, five characters, 21 characters, a hyphen, a leading underscore.
    for (const char *typed : { "1river", "river", "r23456789012345678901", "river-2026", "_river1" }) {
        SCOPED_TRACE(typed);
        runTask(viewModel->save(QString::fromLatin1(typed)));
        EXPECT_EQ(viewModel->state().error, QString::fromUtf16(CoboIdSheetViewModel::kInvalidId));
    }
    EXPECT_EQ(changes(), 0);
    EXPECT_TRUE(confirmations.isEmpty());
}

// A confirmed change goes out over the ID the user saw and closes with the server's settings; a cancelled
// confirmation sends nothing and keeps the sheet usable.
TEST_F(CoboIdSheetViewModelTest, AConfirmedChangeClosesWithTheNewSettings)
{
    confirm = false;
    runTask(viewModel->save(QStringLiteral(" River_2026 ")));
    EXPECT_EQ(changes(), 0);
    EXPECT_FALSE(viewModel->state().saving);
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_EQ(confirmations.first(),
        QStringLiteral("新的 CoBo 号为 River_2026。\n修改成功后，180 天内不能再次修改。\n"
                       "好友和聊天记录不受影响，之前保存的二维码仍可使用。"));

    confirm = true;
    f.server.on(QStringLiteral("PUT"), kCoboIdPath, FakeResponse::envelope(Json { { "cobo_id", "River_2026" } }));
    QSignalSpy closed(viewModel.get(), &CoboIdSheetViewModel::closeRequested);
    runTask(viewModel->save(QStringLiteral(" River_2026 ")));
    ASSERT_EQ(closed.size(), 1);
    const auto changed = closed.first().first().value<std::optional<CoboIdSettings>>();
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->coboId, QStringLiteral("River_2026"));
    // Compared as text, so an extra field or an untrimmed ID would fail. The xiaoyu comes from the
    // GET in SetUp.
    EXPECT_EQ(f.server.requests().last().json->dump(), R"({"cobo_id":"River_2026","expected_current_id":"xiaoyu"})");
}

// A conflict reads the settings again and keeps the typed ID; an uncertain outcome says the change may be sent
// again; a rejection shows the server's text; a sheet no longer active changes nothing.
TEST_F(CoboIdSheetViewModelTest, FailuresKeepTheSheetOpenWithTheirText)
{
    QSignalSpy replaced(viewModel.get(), &CoboIdSheetViewModel::inputReplaced);
    f.server.on(QStringLiteral("PUT"), kCoboIdPath,
        FakeResponse::json(409, Json { { "code", 40901 }, { "message", "该 CoBo 号已被使用，请换一个试试" } }));
    // Replaces the answer after the first load, so can_change turns false only if the conflict
    // triggers a second read.
    f.server.on(QStringLiteral("GET"), kCoboIdPath,
        FakeResponse::envelope(Json { { "cobo_id", "xiaoyu" }, { "can_change", false },
            { "next_change_at", "2026-03-05T00:07:00Z" } }));
    runTask(viewModel->save(QStringLiteral("River_2026")));
    EXPECT_EQ(viewModel->state().error, QStringLiteral("该 CoBo 号已被使用，请换一个试试"));
    EXPECT_FALSE(viewModel->state().settings->canChange) << "the refreshed settings show at once";
    EXPECT_EQ(replaced.size(), 0) << "the typed ID stays";
    EXPECT_EQ(viewModel->title(), QStringLiteral("CoBo 号"));
    // 00:07 UTC is shown as 08:07, eight hours ahead.
    EXPECT_EQ(viewModel->hint(),
        QStringLiteral("下次可修改时间：2026年3月5日 08:07。\n现在仍可正常使用和复制你的 CoBo 号。"));
    EXPECT_FALSE(viewModel->cooldownLine());

    // Brings back the changeable answer and a view model without the conflict's state; the 409 for
    // PUT stays registered.
    SetUp();
    auto unreachable = std::make_shared<UnreachableChange>(std::make_shared<NetworkCoboIdRepository>(f.client()));
    // The active check is left empty here, and the save still gets as far as change().
    CoboIdSheetViewModel uncertain({ unreachable, {}, [](QString, QString) -> QCoro::Task<bool> { co_return true; } });
    runTask(uncertain.load());
    runTask(uncertain.save(QStringLiteral("River_2026")));
    EXPECT_EQ(uncertain.state().error, QString::fromUtf16(CoboIdSheetViewModel::kUncertain));
    EXPECT_FALSE(uncertain.state().saving);

    SetUp();
    QSignalSpy closed(viewModel.get(), &CoboIdSheetViewModel::closeRequested);
    // This PUT would succeed, so only the inactive sheet can hold the change back.
    f.server.on(QStringLiteral("PUT"), kCoboIdPath, FakeResponse::envelope(changeable("River_2026")));
    active = false;
    // The record still holds the PUT answered with 409, so the count is compared with this value
    // and not with zero.
    const int sentBefore = changes();
    runTask(viewModel->save(QStringLiteral("River_2026")));
    EXPECT_EQ(changes(), sentBefore);
    EXPECT_EQ(closed.size(), 0);
}

// SetUp has already loaded the settings once; this second load fails, and its error must replace
// the loading state.
TEST_F(CoboIdSheetViewModelTest, AFailedLoadOffersToLoadAgain)
{
    f.server.on(QStringLiteral("GET"), kCoboIdPath, FakeResponse::json(503, Json::object()));
    runTask(viewModel->load());
    EXPECT_EQ(viewModel->state().error, QString::fromUtf16(CoboIdSheetViewModel::kLoadFailed));
    EXPECT_FALSE(viewModel->state().loading);
}

} // namespace
