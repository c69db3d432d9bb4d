/*
 * Runs the watermark sheet's view model and widget against a loopback HTTP server, then checks the
 * size arithmetic of the preview. The server-backed tests script answers for GET and PUT on one
 * path, start from a policy parsed from the same JSON shape, and read back state, recorded
 * requests and toasts. View model tests wait for save() directly, while most sheet tests keep the
 * task returned by showPostWatermarkSheet and finish it after acting on the open sheet. An answer
 * has to be registered before the call that needs it, and events drained before widget state is
 * read.
 */
#include "components/post/post_watermark_sheet.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/post/post_publication_providers.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"
#include "components/post/post_watermark_preview.h"
#include "components/post/post_watermark_sheet_show.h"
#include "constants/theme/nuvo_style_sheet.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "utils/route_navigator.h"
#include "viewmodels/post/post_watermark_sheet_source.h"
#include "viewmodels/post/post_watermark_sheet_view_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace testsupport;

namespace {

// Reads and saves share this path, so the fixture tells them apart by HTTP method alone.
const QString kWatermarkPath = QStringLiteral("/api/v2/me/post-watermark");

// Builds the data object of a policy answer. The version matters most to the tests: a model
// holding version 3 sends it back as "3", quotes included, in the If-Match header of its next
// save.
Json watermarkAnswer(bool enabled, Json scopes, qint64 version, bool available = true, bool eligible = true)
{
    return Json { { "eligible", eligible }, { "available", available }, { "enabled", enabled },
        { "scopes", std::move(scopes) }, { "watermark_text", "@小鹿" }, { "token", "tok" }, { "version", version } };
}

// Goes through fromJson with the object the server would send, so a policy handed to a model and
// one read over HTTP have the same shape.
PostWatermarkPolicy watermarkPolicy(
    bool enabled, Json scopes, qint64 version = 3, bool available = true, bool eligible = true)
{
    return PostWatermarkPolicy::fromJson(watermarkAnswer(enabled, std::move(scopes), version, available, eligible));
}

// Lets the sheet be built without real navigation: push opens nothing and gives back an empty
// QVariant.
class SheetTestNavigator final : public RouteNavigator {
public:
    QCoro::Task<QVariant> push(QString, QVariant) override { co_return QVariant(); }
};

// A signed-in session, the loopback server behind the repository and a host window for the sheet.
struct WatermarkSheetFixture {
    // Member order matters, since destruction runs in reverse: the host goes first with any sheet
    // still parented to it, then the container the sheet's source was built on, and last the
    // server and client.
    NetworkClientFixture net;
    std::unique_ptr<ProviderContainer> container;
    QWidget host;
    SheetTestNavigator navigator;

    WatermarkSheetFixture()
    {
        // The override has to be in place before signIn reads the first provider, so that requests
        // made through the container reach the loopback server.
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride> { networkClientProvider.overrideWithValue(net.client()) });
        signIn(QStringLiteral("77"));
        host.resize(390, 844);
        host.show();
    }

    ~WatermarkSheetFixture()
    {
        host.hide();
        drainEvents();
    }

    // Replaces the current session. Calling it again with another id is how a test switches
    // accounts in the middle of an action, and the drain lets queued reactions to the change run
    // before the caller goes on.
    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a") + userId, QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
        drainEvents();
    }

    // Calling this again in the same test replaces the answer for later saves; the stale version
    // test moves from a conflict to a success that way.
    void answerSave(FakeResponse response)
    {
        net.server.on(QStringLiteral("PUT"), kWatermarkPath, std::move(response));
    }
    void answerRead(FakeResponse response)
    {
        net.server.on(QStringLiteral("GET"), kWatermarkPath, std::move(response));
    }
    // Keeps only the PUT requests, in the order of the server's record, so that policy reads do
    // not disturb the counts and last() is the latest save.
    [[nodiscard]] QList<RecordedRequest> saves() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.method == QLatin1String("PUT"))
                found << request;
        }
        return found;
    }
};

// A version conflict arrives with HTTP status 200; only code 40904 in the envelope marks it, so a
// check of the status alone would take it for a success.
FakeResponse staleAnswer()
{
    return FakeResponse::json(200, Json { { "code", 40904 }, { "message", "版本冲突" }, { "data", nullptr } });
}

// Turning on needs both flags, but a policy that is already on can be turned off while the service
// is unavailable. The notice depends on availability alone: the row that is available but not
// eligible does not show it.
TEST(PostWatermarkSheetViewModelTest, TheSwitchTurnsOnOnlyWhenAvailableAndEligible)
{
    WatermarkSheetFixture f;
    const struct {
        bool available;
        bool eligible;
        bool enabled;
        bool canToggle;
        bool unavailableNotice;
    } cases[] = {
        { false, true, false, false, true },
        { false, true, true, true, true },
        { true, false, false, false, false },
        { true, true, false, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.available << c.eligible << c.enabled);
        PostWatermarkSheetViewModel model(
            *f.container, watermarkPolicy(c.enabled, Json::array({ "creator" }), 3, c.available, c.eligible), false);
        EXPECT_EQ(model.canToggle(), c.canToggle);
        EXPECT_EQ(model.notice() == QStringLiteral("水印暂不可用，开启前请稍后重试。已开启的设置仍可关闭。"),
            c.unavailableNotice);
        // Asks for the opposite of the starting value. The second row starts on and ends off; the
        // first starts off, may not toggle, and must stay off.
        model.setEnabled(!c.enabled);
        EXPECT_EQ(model.state().enabled, c.canToggle ? !c.enabled : c.enabled);
    }
}

TEST(PostWatermarkSheetViewModelTest, ScopesGoOutInTableOrderAndOnNeedsOne)
{
    WatermarkSheetFixture f;
    f.answerSave(FakeResponse::envelope(watermarkAnswer(true, Json::array({ "creator", "community" }), 4)));
    PostWatermarkSheetViewModel model(*f.container, watermarkPolicy(true, Json::array()), false);
    // Enabled with no scope is refused before any request: the error is set and the server records
    // no PUT.
    runTask(model.save());
    EXPECT_EQ(model.state().error, QStringLiteral("请选择至少一种发布内容"));
    EXPECT_TRUE(f.saves().isEmpty());

    // Picked in the opposite order to the one expected in the body, which shows that the order of
    // clicks does not reach the server. Choosing a scope also clears the error left by the refused
    // save.
    model.toggleScope(QStringLiteral("community"));
    model.toggleScope(QStringLiteral("creator"));
    EXPECT_EQ(model.state().error, std::nullopt);
    runTask(model.save());
    ASSERT_EQ(f.saves().size(), 1);
    EXPECT_EQ(f.saves().at(0).body, QByteArray(R"({"enabled":true,"scopes":["creator","community"]})"));
    // The request carries version 3, the one the model was opened with, while the result below
    // holds version 4 from the answer.
    EXPECT_EQ(f.saves().at(0).header("If-Match"), QByteArray("\"3\""));
    EXPECT_TRUE(model.state().closed);
    ASSERT_TRUE(model.state().result);
    EXPECT_EQ(model.state().result->version, 4);

    // Off with nothing chosen may be saved; scopes do not react while off.
    PostWatermarkSheetViewModel off(*f.container, watermarkPolicy(true, Json::array({ "personal" })), false);
    off.setEnabled(false);
    // Has to come after switching off. With the switch on, this call would remove personal; now
    // the list stays as it was and is still sent along with enabled false.
    off.toggleScope(QStringLiteral("personal"));
    EXPECT_EQ(off.state().scopes, QStringList { QStringLiteral("personal") });
    runTask(off.save());
    // The server repeats the answer registered at the top of the test, so only the request body
    // says anything about this save.
    EXPECT_EQ(f.saves().last().body, QByteArray(R"({"enabled":false,"scopes":["personal"]})"));
}

// A saved policy is read again wherever it is held (the publish page, the creator settings).
TEST(PostWatermarkSheetViewModelTest, ASavedPolicyIsReadAgainWhereItIsHeld)
{
    WatermarkSheetFixture f;
    f.answerRead(FakeResponse::envelope(watermarkAnswer(true, Json::array({ "creator" }), 3)));
    f.answerSave(FakeResponse::envelope(watermarkAnswer(true, Json::array({ "creator", "community" }), 4)));
    // The subscription keeps the policy held in the container, which gives the save something to
    // refresh, so it has to live until the end of the test.
    const ProviderSubscription held
        = f.container->listen(postWatermarkPolicyProvider, [](const AsyncValue<PostWatermarkPolicy> &) {});
    const auto reads = [&f] { return f.net.server.requestCount(QStringLiteral("GET"), kWatermarkPath); };
    const auto settled = [&f] { return !f.container->read(postWatermarkPolicyProvider).isLoading(); };
    // The first read must be finished before the save, so that the second GET counted below can
    // only come from it.
    runUntil([&] { return reads() == 1 && settled(); });

    PostWatermarkSheetViewModel model(*f.container, watermarkPolicy(true, Json::array({ "creator" })), false);
    model.toggleScope(QStringLiteral("community"));
    runTask(model.save());
    ASSERT_TRUE(model.state().closed);
    runUntil([&] { return reads() == 2 && settled(); });
}

// A conflict keeps the sheet open. save() reads the policy again, replaces the switch, the scopes
// and the current policy with the server's, and asks the user to confirm: the local creator and
// community give way to personal.
TEST(PostWatermarkSheetViewModelTest, AStaleVersionReloadsThePolicyAndTheNextSaveSendsItsVersion)
{
    WatermarkSheetFixture f;
    f.answerSave(staleAnswer());
    f.answerRead(FakeResponse::envelope(watermarkAnswer(false, Json::array({ "personal" }), 9)));
    PostWatermarkSheetViewModel model(*f.container, watermarkPolicy(true, Json::array({ "creator" })), false);
    model.toggleScope(QStringLiteral("community"));
    runTask(model.save());
    EXPECT_FALSE(model.state().closed);
    EXPECT_FALSE(model.state().saving);
    EXPECT_EQ(model.state().error, QStringLiteral("设置已更新，请确认后保存"));
    EXPECT_FALSE(model.state().enabled);
    EXPECT_EQ(model.state().scopes, QStringList { QStringLiteral("personal") });
    EXPECT_EQ(model.state().current.version, 9);

    f.answerSave(FakeResponse::envelope(watermarkAnswer(false, Json::array({ "personal" }), 10)));
    // Nothing is edited between the two saves, so the 9 in If-Match can only come from the
    // reloaded policy and not from the version 3 the model was built with.
    runTask(model.save());
    EXPECT_EQ(f.saves().last().header("If-Match"), QByteArray("\"9\""));
    EXPECT_TRUE(model.state().result);

    // A failed reload keeps the user's edits; other failures show their message or the fixed text.
    f.answerSave(staleAnswer());
    // With the second read failing there is no newer policy to put in place, so creator and the
    // added personal both stay, under the same message as after a successful reload.
    f.answerRead(FakeResponse::json(500, Json::object()));
    PostWatermarkSheetViewModel kept(*f.container, watermarkPolicy(true, Json::array({ "creator" })), false);
    kept.toggleScope(QStringLiteral("personal"));
    runTask(kept.save());
    EXPECT_EQ(kept.state().scopes, (QStringList { QStringLiteral("creator"), QStringLiteral("personal") }));
    EXPECT_EQ(kept.state().error, QStringLiteral("设置已更新，请确认后保存"));
    // Any code but the conflict is not followed by a reload here; the server's own message
    // replaces the conflict text.
    f.answerSave(FakeResponse::json(200, Json { { "code", 40001 }, { "message", "参数错误" }, { "data", nullptr } }));
    runTask(kept.save());
    EXPECT_EQ(kept.state().error, QStringLiteral("参数错误"));
}

// The answer is held back for 300 ms. In that time a second save, the Escape key and cancel are
// tried, and each must leave the sheet open and the first save alone.
TEST(PostWatermarkSheetTest, ASaveInFlightBlocksASecondSaveAndClosingThenSavesWithAToast)
{
    WatermarkSheetFixture f;
    f.answerSave(FakeResponse::envelope(watermarkAnswer(false, Json::array({ "creator" }), 4)).withDelay(300));
    // Given a policy, the sheet opens without reading one first, so it can be looked up right
    // after the call. The task itself finishes only when the sheet closes.
    auto opening = showPostWatermarkSheet(&f.host, PostWatermarkSheetSource(*f.container), &f.navigator,
        watermarkPolicy(true, Json::array({ "creator" })), true);
    // Turns null when the sheet is deleted, which lets the end of the test check that closing also
    // destroys it.
    QPointer<PostWatermarkSheet> sheet = f.host.findChild<PostWatermarkSheet *>();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet->preview()->watermarkText(), QStringLiteral("@小鹿"));
    EXPECT_TRUE(sheet->preview()->isMarkShown());
    EXPECT_TRUE(sheet->buttonsSideBySide());

    QTest::mouseClick(sheet->switchRow()->row(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(sheet->viewModel()->state().enabled);
    EXPECT_EQ(sheet->captionLabel()->text(), QStringLiteral("水印已关闭"));
    EXPECT_FALSE(sheet->preview()->isMarkShown());

    sheet->saveButton()->click();
    drainEvents();
    EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("保存中…"));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    runTask(sheet->viewModel()->save()); // a second save while the first runs does nothing
    // Sent straight to the sheet, so the check does not depend on which widget has the keyboard
    // focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet, &escape);
    sheet->viewModel()->cancel();
    drainEvents();
    EXPECT_FALSE(sheet.isNull());
    EXPECT_FALSE(sheet->viewModel()->state().closed);

    // Runs the event loop until the delayed answer closes the sheet. The single PUT counted below
    // proves that the second save never went out.
    const std::optional<PostWatermarkPolicy> saved = runTask(std::move(opening));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->version, 4);
    EXPECT_EQ(f.saves().size(), 1);
    ASSERT_NE(NuvoToast::current(), nullptr);
    EXPECT_EQ(NuvoToast::current()->message(), QStringLiteral("已保存"));
    // Gives a deferred deletion its turn before the pointer is checked.
    drainEvents();
    EXPECT_TRUE(sheet.isNull());
}

TEST(PostWatermarkSheetTest, ASessionChangeClosesTheSheetWithoutAResultAndDropsALateAnswer)
{
    WatermarkSheetFixture f;
    f.answerRead(FakeResponse::envelope(watermarkAnswer(true, Json::array({ "creator" }), 3)));
    f.answerSave(FakeResponse::envelope(watermarkAnswer(true, Json::array({ "creator" }), 4)).withDelay(300));
    auto opening = showPostWatermarkSheet(&f.host, PostWatermarkSheetSource(*f.container), &f.navigator);
    // No policy was passed this time, so the sheet exists only once the GET has been answered.
    runUntil([&] { return f.host.findChild<PostWatermarkSheet *>() != nullptr; });
    QPointer<PostWatermarkSheet> sheet = f.host.findChild<PostWatermarkSheet *>();
    EXPECT_FALSE(sheet->viewModel()->fromPublisher());
    sheet->saveButton()->click();
    drainEvents();
    // Switches accounts while the PUT is still unanswered. The sheet closes with no value, and the
    // policy with version 4, which belongs to the earlier session, must not become the result.
    f.signIn(QStringLiteral("78"));
    EXPECT_EQ(runTask(std::move(opening)), std::nullopt);
    runUntil([&] { return sheet.isNull(); });
    EXPECT_TRUE(sheet.isNull());

    // Signing out while it is open closes it the same way.
    auto again = showPostWatermarkSheet(&f.host, PostWatermarkSheetSource(*f.container), &f.navigator);
    runUntil([&] { return f.host.findChild<PostWatermarkSheet *>() != nullptr; });
    f.container->read(sessionStoreProvider.notifier())->clear();
    EXPECT_EQ(runTask(std::move(again)), std::nullopt);
}

// The read fails by its envelope code although the HTTP status is 200. The caller gets no policy,
// and the server's message is shown in a toast instead of a sheet.
TEST(PostWatermarkSheetTest, AFailedReadShowsItsMessageAndOpensNothing)
{
    WatermarkSheetFixture f;
    f.answerRead(
        FakeResponse::json(200, Json { { "code", 50001 }, { "message", "水印服务繁忙" }, { "data", nullptr } }));
    EXPECT_EQ(runTask(showPostWatermarkSheet(&f.host, PostWatermarkSheetSource(*f.container), &f.navigator)),
        std::nullopt);
    EXPECT_EQ(f.host.findChild<PostWatermarkSheet *>(), nullptr);
    ASSERT_NE(NuvoToast::current(), nullptr);
    EXPECT_EQ(NuvoToast::current()->message(), QStringLiteral("水印服务繁忙"));
}

TEST(PostWatermarkSheetTest, ButtonsStackOnANarrowSheetAndEverySectionShowsAtEachSize)
{
    WatermarkSheetFixture f;
    auto opening = showPostWatermarkSheet(&f.host, PostWatermarkSheetSource(*f.container), &f.navigator,
        watermarkPolicy(true, Json::array({ "creator", "community" }), 3, false), true);
    QPointer<PostWatermarkSheet> sheet = f.host.findChild<PostWatermarkSheet *>();
    ASSERT_FALSE(sheet.isNull());
    // A look at the sheet under a real display when WATERMARK_SHOTS_DIR names a folder.
    const QString folder = qEnvironmentVariable("WATERMARK_SHOTS_DIR");
    if (!folder.isEmpty())
        qApp->setStyleSheet(buildNuvoStyleSheet(NuvoTheme::light()));
    // The buttons share a row from a width of 320 up, so 390 and 1440 keep them side by side and
    // 300 stacks them. The preview keeps a 4:3 frame in whole pixels: a width of 301 would give
    // 903 / 4, so 225.
    for (const QSize size : { QSize(390, 844), QSize(1440, 900), QSize(300, 640) }) {
        f.host.resize(size);
        testsupport::runUntilSettled();
        EXPECT_EQ(sheet->buttonsSideBySide(), size.width() >= 320) << size.width();
        EXPECT_GT(sheet->preview()->height(), 0);
        EXPECT_EQ(sheet->preview()->height(), sheet->preview()->width() * 3 / 4);
        if (!folder.isEmpty())
            f.host.grab().save(folder + QStringLiteral("/publish-watermark-%1.png").arg(size.width()));
    }
    // The style sheet applies to the whole application, so it is taken off again before other
    // tests run.
    if (!folder.isEmpty())
        qApp->setStyleSheet(QString());
    // With no save running, cancel does close the sheet, unlike in the test with a save in flight.
    sheet->cancelButton()->click();
    EXPECT_EQ(runTask(std::move(opening)), std::nullopt);
}

// The rows fit a font of 3.5% of the shorter side, held between 8 and 48, and a margin of 2.5%
// with a floor of 4. For 800x600 that is 600 * 0.035 = 21 and 600 * 0.025 = 15; for 2000x1500 the
// font would be 52.5 and stops at 48.
TEST(PostWatermarkPreviewTest, MarkSizeFollowsTheShorterSideWithinItsBounds)
{
    const struct {
        QSizeF frame;
        qreal font;
        qreal margin;
    } cases[] = {
        { QSizeF(300, 225), 8, 5.625 },
        { QSizeF(100, 75), 8, 4 },
        { QSizeF(800, 600), 21, 15 },
        { QSizeF(2000, 1500), 48, 37.5 },
    };
    for (const auto &c : cases) {
        const PostWatermarkPreview::MarkMetrics metrics = PostWatermarkPreview::markMetrics(c.frame);
        EXPECT_DOUBLE_EQ(metrics.fontSize, c.font);
        EXPECT_DOUBLE_EQ(metrics.margin, c.margin);
        // The stroke never gets thinner than 1: a font of 8 would give 0.72 and is raised to 1,
        // while 21 gives 1.89.
        EXPECT_DOUBLE_EQ(metrics.strokeWidth, std::max(1.0, 0.09 * c.font));
    }
    PostWatermarkPreview preview(QStringLiteral("@小鹿"), true);
    EXPECT_EQ(preview.heightForWidth(300), 225);
    EXPECT_EQ(preview.mark()->accessibleName(), QStringLiteral("水印：@小鹿"));
}

} // namespace
