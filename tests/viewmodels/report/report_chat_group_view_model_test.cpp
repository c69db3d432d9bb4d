/*
 * Drives the chat group report model against a loopback server and checks what it keeps, sends and
 * shows. The set-up scripts two POST routes, one handing out numbered asset ids and one answering
 * the filing as the flags say. The helpers start a model coroutine and spin the event loop until
 * it ends, so a test reads as a plain sequence of picks, choices and submissions. Assertions then
 * look at the model's state, the upload counter and the requests the server recorded.
 */
#include "viewmodels/report/report_chat_group_view_model.h"

#include "async/fire_and_forget.h"
#include "report_fixture.h"

namespace {

using namespace reporttest;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// The flags are read when a request arrives, not when the handler is set, so a test can turn
// failure into success between two submissions.
class ReportChatGroupViewModelTest : public ReportFixture {
protected:
    // Built after the base's container and destroyed before it. It exists before SetUp signs user
    // 77 in.
    ReportChatGroupViewModel model { container, 302 };
    int uploads = 0;
    bool reportFails = true;
    // The filing's answer comes this late.
    int reportDelayMs = 0;

    void SetUp() override
    {
        ReportFixture::SetUp();
        // The counter goes up before the id is made, so the first image becomes asset-1 and the
        // ids tell which upload a filing refers to.
        net.server.on(QStringLiteral("POST"), kEvidenceUploadPath, [this](const RecordedRequest &) {
            ++uploads;
            return FakeResponse::envelope(Json { { "asset_id", "asset-" + std::to_string(uploads) }, { "url", "" } });
        });
        // The failure is an HTTP 200 whose envelope carries a non-zero code, so the model has to
        // look past the status to see it.
        net.server.on(QStringLiteral("POST"), kReportsPath, [this](const RecordedRequest &) {
            FakeResponse reply = reportFails
                ? FakeResponse::json(200, Json { { "code", 42900 }, { "message", "服务繁忙" } })
                : FakeResponse::envelope(Json { { "id", 1 } });
            return reply.withDelay(reportDelayMs);
        });
    }

    // Hands the files to the model through a picker body that ignores the number it is given. It
    // may therefore return more files than there is room for, and the model has to cut the list
    // itself.
    void pick(QList<PickedImageFile> files)
    {
        bool done = false;
        // The lambda captures nothing and takes its input as parameters, because a coroutine's
        // frame keeps its parameters but not the captures of a closure that has gone.
        auto run = [](ReportChatGroupViewModel *model, QList<PickedImageFile> files, bool &done) -> QCoro::Task<void> {
            auto body = [files](int) -> QCoro::Task<QList<PickedImageFile>> { co_return files; };
            co_await model->pickEvidence(std::move(body));
            done = true;
        };
        fireAndForget(run(&model, std::move(files), done));
        testsupport::runUntil([&done] { return done; });
    }

    void submit()
    {
        bool done = false;
        auto run = [](ReportChatGroupViewModel *model, bool &done) -> QCoro::Task<void> {
            co_await model->submit();
            done = true;
        };
        fireAndForget(run(&model, done));
        testsupport::runUntil([&done] { return done; });
    }

    // Idempotency keys in the order the filings reached the server, so neighbouring entries belong
    // to successive attempts.
    [[nodiscard]] QList<QByteArray> keys() const
    {
        QList<QByteArray> out;
        for (const RecordedRequest &request : sent(kReportsPath))
            out << request.header("Idempotency-Key");
        return out;
    }
};

TEST_F(ReportChatGroupViewModelTest, TheUploadNameIsTheLastSegmentOfTheLocalPathAndOnlyJpgAndPngAreTaken)
{
    // None of the first two declares a type, so .PNG and .jpeg must decide it. The webp is refused
    // although it declares an image type.
    pick({ pickedShot(QStringLiteral("/home/lin/图片/群聊截图.PNG")), pickedShot(QStringLiteral("C:\\Users\\lin\\shot.jpeg")),
        pickedShot(QStringLiteral("/home/lin/动图.webp"), 16, QStringLiteral("image/webp")) });
    ASSERT_EQ(model.state().evidence.size(), 2);
    EXPECT_EQ(model.state().evidence.at(0).fileName, QStringLiteral("群聊截图.PNG"));
    EXPECT_EQ(model.state().evidence.at(0).mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(model.state().evidence.at(1).fileName, QStringLiteral("shot.jpeg"));
    EXPECT_EQ(model.state().message, ReportChatGroupViewModel::kWrongType);

    // Two present leave room for one: of three chosen only the first is kept; sizes are checked at the limit.
    pick({ pickedShot(QStringLiteral("/a/exact.png"), ReportChatGroupViewModel::kMaxEvidenceBytes),
        pickedShot(QStringLiteral("/a/second.png")), pickedShot(QStringLiteral("/a/third.png")) });
    EXPECT_EQ(model.state().evidence.size(), 3);
    EXPECT_EQ(model.state().evidence.last().fileName, QStringLiteral("exact.png"));
    pick({ pickedShot(QStringLiteral("/a/more.png")) });
    EXPECT_EQ(model.state().message, ReportChatGroupViewModel::kTooMany);
}

// Four filings in a row: the first two share a key and two uploads, the note changes the key
// alone, and the removed image changes the uploads too. The count goes 2, 2, 2, 3, which makes the
// last id asset-3.
TEST_F(ReportChatGroupViewModelTest, ARetryOfTheSameReportReusesItsKeyAndUploadsButAChangeDropsThem)
{
    pick({ pickedShot(QStringLiteral("/a/one.png")), pickedShot(QStringLiteral("/a/two.png")) });
    model.chooseReason(QStringLiteral("spam"));
    submit();
    EXPECT_EQ(model.state().message, QStringLiteral("服务繁忙"));
    submit();
    EXPECT_EQ(uploads, 2);
    ASSERT_EQ(keys().size(), 2);
    EXPECT_EQ(keys().at(0), keys().at(1));

    // A new note: a new key, the same evidence.
    model.setNote(QStringLiteral("一直发广告"));
    submit();
    EXPECT_EQ(uploads, 2);
    EXPECT_NE(keys().at(2), keys().at(1));

    // One image fewer: the rest is uploaded again, and the report is filed with the new ids.
    model.removeEvidence(0);
    reportFails = false;
    submit();
    EXPECT_EQ(uploads, 3);
    EXPECT_TRUE(model.state().filed);
    const Json body = *sent(kReportsPath).last().json;
    EXPECT_EQ(body["target_type"], "chat_group");
    EXPECT_EQ(body["target_id"], 302);
    EXPECT_EQ(body["evidence_asset_ids"], Json::array({ "asset-3" }));
    EXPECT_EQ(body["reason_note"], "一直发广告");
}

TEST_F(ReportChatGroupViewModelTest, OneFilingAtATimeAndItsAnswerAfterTheAccountChangedShowsNothing)
{
    reportFails = false;
    reportDelayMs = 100;
    model.chooseReason(QStringLiteral("spam"));
    bool done = false;
    // Started without waiting, unlike the submit() helper, so that the test can act while the
    // filing is still under way.
    auto run = [](ReportChatGroupViewModel *model, bool &done) -> QCoro::Task<void> {
        co_await model->submit();
        done = true;
    };
    fireAndForget(run(&model, done));
    // True at once, with no event loop turn: the coroutine sets the flag before it first suspends,
    // which is what shuts out the second submission.
    EXPECT_TRUE(model.state().submitting);
    submit();
    pick({ pickedShot(QStringLiteral("/a/late.png")) });
    EXPECT_TRUE(model.state().evidence.isEmpty()) << "no picking while the filing runs";
    // The account may change only once the request has arrived. The 100 ms delay then keeps the
    // answer on its way while user 78 signs in.
    testsupport::runUntil([this] { return !sent(kReportsPath).isEmpty(); });
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a78"), QStringLiteral("entry_home"), QStringLiteral("r"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("78") });
    testsupport::runUntil([&done] { return done; });
    EXPECT_EQ(sent(kReportsPath).size(), 1);
    EXPECT_FALSE(model.state().filed);
    EXPECT_FALSE(model.state().submitting);
    // A serial still at zero shows that neither the late answer, nor the second submission, nor
    // the refused pick raised a message.
    EXPECT_EQ(model.state().messageSerial, 0u);
}

TEST_F(ReportChatGroupViewModelTest, TheOtherReasonNeedsANoteBeforeAnythingIsUploaded)
{
    pick({ pickedShot(QStringLiteral("/a/one.png")) });
    model.chooseReason(QStringLiteral("other"));
    // Three spaces count as no note, and the check comes before the upload, so a refused report
    // leaves no image on the server.
    model.setNote(QStringLiteral("   "));
    submit();
    EXPECT_EQ(model.state().message, ReportChatGroupViewModel::kNoteRequired);
    EXPECT_EQ(uploads, 0);
    EXPECT_TRUE(sent(kReportsPath).isEmpty());
}

} // namespace
