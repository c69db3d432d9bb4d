/*
 * Exercises CreatorApplicationViewModel from loading through editing, submitting and uploading,
 * with a fake server and a fake image picker from the shared fixture. open() registers the latest
 * application, signs in, builds the model and waits for that load, so a test calls it before it
 * touches the model. The interest catalogue loads separately and needs its own wait. Results are
 * read from state(), and from the requests the server recorded when the body, the headers or the
 * number of calls matter.
 */
#include "viewmodels/mine/creator_application_view_model.h"

#include "pages/mine/help_feedback_fixture.h"

#include <gtest/gtest.h>

using namespace helpfeedbacktest;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kLatestApplicationPath = QStringLiteral("/api/v1/me/creator-applications/latest");
const QString kApplicationCreatePath = QStringLiteral("/api/v1/me/creator-applications");
// 14 characters, above the minimum of 10 that submit() checks.
const QString kApplicationIntro = QStringLiteral("城市夜景与街头摄影，每周更新");

Json latestApplicationJson(const char *status)
{
    // Carries a portfolio asset on purpose, so a test can show that the form does not take it
    // over.
    return Json { { "id", "ca-1" }, { "status", status }, { "version", 1 }, { "intro", "旧的简介，写得不够详细" },
        { "review_reason_note", "请补充作品" }, { "portfolio_asset_ids", Json::array({ "as-old" }) },
        { "main_interests", Json::array({ Json { { "id", "photography" }, { "name", "摄影" } } }) } };
}

class CreatorApplicationViewModelTest : public HelpFeedbackFixture {
protected:
    std::unique_ptr<CreatorApplicationViewModel> model;

    void TearDown() override
    {
        // The model was built on the fixture's container, so it goes before the base class tears
        // its part down.
        model.reset();
        HelpFeedbackFixture::TearDown();
    }

    void open(const Json &latest)
    {
        // The answer must be in place before the model is built, because nothing else here starts
        // the load that the wait below depends on.
        net.server.on(QStringLiteral("GET"), kLatestApplicationPath, FakeResponse::envelope(latest));
        signIn();
        model = std::make_unique<CreatorApplicationViewModel>(container);
        // Waits for the load to end either way, so a failed one returns here too.
        testsupport::runUntil([&] { return model->state().latestLoad != CreatorApplicationLoad::loading; });
    }

    [[nodiscard]] const CreatorApplicationState &state() const { return model->state(); }

    // Uploads answer "as-" and the file's name.
    void acceptUploads()
    {
        // Section 0 of the form names the purpose and section 1 is the file. A file a.png is
        // therefore answered with as-a.png, which lets a test tell from the ids which files went
        // up and in what order.
        net.server.on(QStringLiteral("POST"), kFeedbackUploadPath, [](const RecordedRequest &request) {
            const auto sections = request.formSections();
            return FakeResponse::envelope(
                Json { { "asset_id", QString(QStringLiteral("as-") + sections.value(1).filename).toStdString() } });
        });
    }
};

TEST_F(CreatorApplicationViewModelTest, TheLatestApplicationDecidesWhatIsShownAndFillsTheFormOnce)
{
    // A null answer means no application yet and gives an empty form. A rejected one opens the
    // form again with its old values, while pending and approved ones fill the same fields but
    // show only the status.
    const struct {
        const char *name;
        Json latest;
        CreatorApplicationContent content;
        QStringList selection;
        QString intro;
    } cases[] = {
        { "none yet", nullptr, CreatorApplicationContent::form, {}, {} },
        { "rejected", latestApplicationJson("rejected"), CreatorApplicationContent::form,
            { QStringLiteral("photography") }, QStringLiteral("旧的简介，写得不够详细") },
        { "pending", latestApplicationJson("pending"), CreatorApplicationContent::statusOnly,
            { QStringLiteral("photography") }, QStringLiteral("旧的简介，写得不够详细") },
        { "approved", latestApplicationJson("approved"), CreatorApplicationContent::statusOnly,
            { QStringLiteral("photography") }, QStringLiteral("旧的简介，写得不够详细") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new model for each case, so no selection or intro carries over from the one
        // before.
        open(c.latest);
        EXPECT_EQ(state().content(), c.content);
        EXPECT_EQ(state().selectedInterestIds, c.selection);
        EXPECT_EQ(state().intro, c.intro);
        EXPECT_TRUE(state().portfolioAssetIds.isEmpty()) << "the portfolio is never taken from the application";
    }

    // Edits stay until a reload reads the application again.
    model->setIntro(QStringLiteral("新的简介"));
    // The model still holds the approved application of the last case, so this replaces
    // photography with food.
    model->chooseInterests({ QStringLiteral("food") });
    testsupport::drainEvents();
    EXPECT_EQ(state().intro, QStringLiteral("新的简介"));
    model->reload();
    // The state was loaded before, so this wait relies on reload() having left that state by the
    // time the condition is checked.
    testsupport::runUntil([&] { return state().latestLoad == CreatorApplicationLoad::loaded; });
    EXPECT_EQ(state().intro, QStringLiteral("旧的简介，写得不够详细"));
    // The reload treats the two fields differently: the intro is overwritten, while the
    // application's interests are added behind those already chosen, so food stays first.
    EXPECT_EQ(state().selectedInterestIds, (QStringList { QStringLiteral("food"), QStringLiteral("photography") }));

    net.server.on(QStringLiteral("GET"), kLatestApplicationPath, FakeResponse::json(500, Json::object()));
    model->reload();
    testsupport::runUntil([&] { return state().latestLoad != CreatorApplicationLoad::loading; });
    // The failure wins over the application that had been loaded before.
    EXPECT_EQ(state().content(), CreatorApplicationContent::failed);
}

// A catalogue that failed to load is read again by the retry, and the form shows the categories it brings.
TEST_F(CreatorApplicationViewModelTest, ARetryReadsTheFailedCatalogueAgain)
{
    const QString catalogue = QStringLiteral("/api/v1/interest-categories");
    // Set before open(), as the catalogue is requested without a further call from the test.
    net.server.on(QStringLiteral("GET"), catalogue,
        FakeResponse::json(500, Json { { "code", 50000 }, { "data", nullptr } }));
    open(nullptr);
    testsupport::runUntil([&] { return state().catalogLoad == CreatorApplicationLoad::failed; });
    // One request only: the failure is not repeated until retryCatalog() is called.
    ASSERT_EQ(sent(catalogue).size(), 1);

    net.server.on(QStringLiteral("GET"), catalogue,
        FakeResponse::envelope(Json::array({ Json { { "code", "art" }, { "name", "绘画" },
            { "interests", Json::array({ Json { { "id", "ink" }, { "name", "国画" } } }) } } })));
    model->retryCatalog();
    testsupport::runUntil([&] { return state().catalogLoad == CreatorApplicationLoad::loaded; });
    EXPECT_EQ(sent(catalogue).size(), 2);
    ASSERT_EQ(state().categories.size(), 1);
    EXPECT_EQ(state().categories.first().name, QStringLiteral("绘画"));
}

TEST_F(CreatorApplicationViewModelTest, SubmittingChecksTheFormSendsOnceAndShowsThePendingApplication)
{
    open(nullptr);
    // The delay keeps the first submit under way while the second one starts further down.
    net.server.on(QStringLiteral("POST"), kApplicationCreatePath,
        FakeResponse::envelope(latestApplicationJson("pending")).withDelay(50));
    const struct {
        const char *name;
        QStringList interests;
        QString intro;
        // The text expected in state().message once the submit is refused.
        QString message;
    } refused[] = {
        { "no tag", {}, kApplicationIntro, QStringLiteral("请选择 1～3 个主营行业标签") },
        { "four tags", { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") },
            kApplicationIntro, QStringLiteral("请选择 1～3 个主营行业标签") },
        { "nine characters trimmed", { QStringLiteral("a") }, QStringLiteral("  一二三四五六七八九  "),
            QStringLiteral("创作简介至少填写 10 个字") },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        model->chooseInterests(c.interests);
        model->setIntro(c.intro);
        // The result is true for a refused form as well, so the refusal has to be read from the
        // message.
        EXPECT_TRUE(testsupport::runTask(model->submit()));
        EXPECT_EQ(state().message, c.message);
    }
    EXPECT_EQ(net.server.requestCount(QStringLiteral("POST"), kApplicationCreatePath), 0);

    // Ids the catalogue does not know are sent all the same, in the order chosen.
    model->chooseInterests({ QStringLiteral("travel"), QStringLiteral("unknown-tag") });
    model->setIntro(QStringLiteral("  ") + kApplicationIntro + QStringLiteral("  "));
    // Both tasks are created before either is awaited, as with a double click. The second finds
    // the first still running and must not send another POST.
    auto first = model->submit();
    auto second = model->submit();
    EXPECT_TRUE(testsupport::runTask(std::move(first)));
    (void)testsupport::runTask(std::move(second));
    ASSERT_EQ(net.server.requestCount(QStringLiteral("POST"), kApplicationCreatePath), 1);
    // A copy, because later steps add to the server's record. Its key is compared with that of the
    // next attempt.
    const RecordedRequest sent = net.server.requests().at(net.server.requests().size() - 1);
    // The intro was set with spaces around it and must arrive trimmed.
    EXPECT_EQ(sent.json->dump(),
        (Json { { "interest_ids", Json::array({ "travel", "unknown-tag" }) },
             { "intro", kApplicationIntro.toStdString() }, { "portfolio_asset_ids", Json::array() } })
            .dump());
    const QByteArray key = sent.header("Idempotency-Key");
    EXPECT_EQ(key.size(), 36);
    EXPECT_EQ(state().message, QStringLiteral("申请已提交，等待平台审核"));

    // open() left this GET answering null, which would show the form; from here on a read finds
    // the pending application.
    net.server.on(
        QStringLiteral("GET"), kLatestApplicationPath, FakeResponse::envelope(latestApplicationJson("pending")));
    testsupport::runUntil([&] { return state().content() == CreatorApplicationContent::statusOnly; });
    EXPECT_FALSE(state().submitting);

    // Another attempt is another intent: a new key.
    net.server.on(QStringLiteral("POST"), kApplicationCreatePath,
        FakeResponse::json(409, Json { { "code", 40922 }, { "message", "已有申请正在审核中，请耐心等待" } }));
    (void)testsupport::runTask(model->submit());
    EXPECT_EQ(state().message, QStringLiteral("已有申请正在审核中，请耐心等待"));
    // The test edits nothing between the two attempts, so the key depends on the attempt and not
    // on the form's content.
    EXPECT_NE(net.server.requests().last().header("Idempotency-Key"), key);
}

TEST_F(CreatorApplicationViewModelTest, PortfolioPicksUploadWithinTheLimitsAndKeepWhatWentUp)
{
    open(nullptr);
    acceptUploads();
    const auto file = [](const QString &name, qsizetype size) { return feedbackShot(name, size); };
    const qsizetype limit = CreatorApplicationState::kMaxImageBytes;
    // Four picks around the size limit: exactly the limit is accepted and one byte more is
    // skipped, without stopping the files after it.
    picker->next = { file(QStringLiteral("a.png"), 8), file(QStringLiteral("exact.webp"), limit),
        file(QStringLiteral("big.png"), limit + 1), file(QStringLiteral("c.GIF"), 8) };
    // Allows a longer wait, since one of the files is as large as the limit permits.
    EXPECT_TRUE(testsupport::runTask(model->pickPortfolio(nullptr), 30s));
    ASSERT_EQ(picker->requests.size(), 1);
    // The picker is asked for what is still free of six places: 6 with none held, later 6 - 3 = 3
    // and 6 - 5 = 1.
    EXPECT_EQ(picker->requests[0].limit, 6);
    EXPECT_EQ(picker->requests[0].imageQuality, 88);
    EXPECT_EQ(picker->requests[0].maxSize, QSize(1600, 1600));
    EXPECT_EQ(state().portfolioAssetIds,
        (QStringList { QStringLiteral("as-a.png"), QStringLiteral("as-exact.webp"), QStringLiteral("as-c.GIF") }));
    // The image bytes are kept alongside the asset ids, one entry for each upload that succeeded.
    EXPECT_EQ(state().portfolioBytes.size(), 3);
    EXPECT_EQ(state().message, QStringLiteral("big.png 超过 10 MB，已跳过")) << "the name only, not the folders";
    QStringList types;
    for (const RecordedRequest &upload : sent(kFeedbackUploadPath)) {
        const auto sections = upload.formSections();
        EXPECT_EQ(sections.value(0).body, QByteArray("creator_portfolio"));
        types << QString::fromLatin1(sections.value(1).contentType);
    }
    // Three types for four picks show that big.png was never sent. The file c.GIF goes out as
    // image/jpeg.
    EXPECT_EQ(types,
        (QStringList { QStringLiteral("image/png"), QStringLiteral("image/webp"), QStringLiteral("image/jpeg") }));

    // Two more make five: the picker is asked for one; a failed upload keeps the ones before it.
    picker->next = { file(QStringLiteral("d.png"), 8), file(QStringLiteral("e.png"), 8) };
    EXPECT_TRUE(testsupport::runTask(model->pickPortfolio(nullptr)));
    EXPECT_EQ(picker->requests.last().limit, 3);
    EXPECT_EQ(state().portfolioAssetIds.size(), 5);
    net.server.on(QStringLiteral("POST"), kFeedbackUploadPath,
        FakeResponse::json(400, Json { { "code", 40001 }, { "message", "图片过大" } }));
    // The fake picker returns two files although only one is asked for. The first upload fails,
    // its text from the server is shown, and the five earlier assets stay.
    picker->next = { file(QStringLiteral("f.png"), 8), file(QStringLiteral("g.png"), 8) };
    (void)testsupport::runTask(model->pickPortfolio(nullptr));
    EXPECT_EQ(picker->requests.last().limit, 1);
    EXPECT_EQ(state().message, QStringLiteral("图片过大"));
    EXPECT_EQ(state().portfolioAssetIds.size(), 5);
    EXPECT_FALSE(state().uploading);
    // Five of six places are taken, so another image may still be added.
    EXPECT_TRUE(state().offersAddTile());

    model->removePortfolio(0);
    // Ids and bytes must shrink together, or an image would be shown for the wrong asset: the ids
    // now start with the second upload and four images are left.
    EXPECT_EQ(state().portfolioAssetIds.first(), QStringLiteral("as-exact.webp"));
    EXPECT_EQ(state().portfolioBytes.size(), 4);
}

} // namespace
