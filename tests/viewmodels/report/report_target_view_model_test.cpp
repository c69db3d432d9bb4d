/*
 * Exercises the general report model, for a post or an instant message, from picking evidence to
 * the filed request. A test opens a model with its target, feeds the scripted picker and runs the
 * model's tasks to their end, then compares state and recorded requests. Evidence is checked for
 * type, size and readability when picked, but uploaded on submission. Retries therefore hinge on
 * what the model remembers between submissions: the asset ids and the idempotency key. A last test
 * covers the rule that derives a file name from a path.
 */
#include "viewmodels/report/report_rules.h"
#include "viewmodels/report/report_target_view_model.h"

#include "report_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reporttest;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The model is held by pointer because its target is a constructor argument, which a test may
// choose in open().
class ReportTargetViewModelTest : public ReportFixture {
protected:
    std::unique_ptr<ReportTargetViewModel> model;

    // Drops the model while the container and the server it works with are still there.
    void TearDown() override { model.reset(); }

    void open(ReportTargetArgs args = { QStringLiteral("post"), 42, std::nullopt, QStringLiteral("举报帖子") })
    {
        model = std::make_unique<ReportTargetViewModel>(container, std::move(args));
        testsupport::drainEvents();
    }

    // The assertion ends this helper alone when it fails; the calling test goes on. It demands
    // that the pick was started, not that a file was accepted.
    void pick(QList<PickedImageFile> files)
    {
        picker->next = std::move(files);
        ASSERT_TRUE(testsupport::runTask(model->pickEvidence(nullptr)));
    }

    // Joins name and type as "exact.png|image/png", so one comparison covers both along with the
    // order.
    [[nodiscard]] QStringList fileNames() const
    {
        QStringList names;
        for (const ReportEvidence &shot : model->state().evidence)
            names << shot.fileName + QLatin1Char('|') + shot.mimeType;
        return names;
    }
};

TEST_F(ReportTargetViewModelTest, PickedFilesAreCheckedOneByOne)
{
    open();
    // 5 * 1024 * 1024 is 5242880 bytes. The limit itself is accepted and one byte more is not.
    const qsizetype limit = 5 * 1024 * 1024;
    pick({ pickedShot(QStringLiteral("C:\\shots\\a.gif")), pickedShot(QStringLiteral("C:\\shots\\exact.png"), limit),
        pickedShot(QStringLiteral("C:\\shots\\big.png"), limit + 1) });
    EXPECT_EQ(fileNames(), QStringList { QStringLiteral("exact.png|image/png") });
    EXPECT_EQ(picker->requests.last().limit, 3);
    EXPECT_EQ(picker->requests.last().imageQuality, 92);
    // The last of the skipped files is the toast on screen.
    EXPECT_EQ(model->state().message, ReportTargetViewModel::kTooLargeText);

    // An empty file is not kept. The declared type of photo.bin is trimmed and lower-cased to
    // image/jpeg, and it counts although the ending .bin says nothing.
    pick({ pickedShot(QStringLiteral("C:\\shots\\empty.png"), 0), pickedShot(QStringLiteral("C:\\shots\\photo.bin"), 8,
        QStringLiteral(" IMAGE/JPEG ")) });
    EXPECT_EQ(model->state().message, ReportTargetViewModel::kTooLargeText);
    EXPECT_EQ(fileNames().last(), QStringLiteral("photo.bin|image/jpeg"));

    // Two held: the picker may answer one more, and only the first of what it returns is considered.
    pick({ pickedShot(QStringLiteral("C:\\shots\\SHOT.JPEG")), pickedShot(QStringLiteral("C:\\shots\\second.png")),
        pickedShot(QStringLiteral("C:\\shots\\third.png")) });
    EXPECT_EQ(picker->requests.last().limit, 1);
    EXPECT_EQ(fileNames().last(), QStringLiteral("SHOT.JPEG|image/jpeg"));
    EXPECT_EQ(model->state().evidence.size(), 3);
    // With three images held there is no room left, and the call reports false instead of running
    // a pick.
    EXPECT_FALSE(testsupport::runTask(model->pickEvidence(nullptr)));

    // Removing index 0 twice takes exact.png and then photo.bin, since the rest moves up.
    // SHOT.JPEG stays, with room for two more.
    model->removeEvidence(0);
    model->removeEvidence(0);
    // Names without a full stop take the type's ending; a WebP is known by its ending without a declared type.
    pick({ pickedShot(QStringLiteral("C:\\shots\\noext"), 8, QStringLiteral("image/png")) });
    pick({ pickedShot(QStringLiteral("C:\\shots\\pic.WEBP")) });
    EXPECT_EQ(fileNames(), (QStringList { QStringLiteral("SHOT.JPEG|image/jpeg"),
                               QStringLiteral("report-evidence.png|image/png"), QStringLiteral("pic.WEBP|image/webp") }));
}

TEST_F(ReportTargetViewModelTest, AnUnreadablePickKeepsWhatWasAdded)
{
    open();
    pick({ pickedShot(QStringLiteral("C:\\a.png")) });
    // Has no bytes and a path that does not exist, so neither source can supply the image.
    PickedImageFile missing;
    missing.path = QStringLiteral("/nowhere/b.png");
    missing.name = QStringLiteral("b.png");
    // One image is held, so there is room for two. c.png is added, the missing file raises the
    // message, and d.png does not get in, which leaves two.
    pick({ pickedShot(QStringLiteral("C:\\c.png")), missing, pickedShot(QStringLiteral("C:\\d.png")) });
    EXPECT_EQ(model->state().message, ReportTargetViewModel::kUnreadableText);
    EXPECT_EQ(model->state().evidence.size(), 2);
    EXPECT_FALSE(model->state().picking);

    // A picker that fails still counts as a pick that ran: the call returns true, the evidence
    // stays and the picking flag is cleared, so the user can try again.
    picker->failNext = true;
    ASSERT_TRUE(testsupport::runTask(model->pickEvidence(nullptr)));
    EXPECT_EQ(model->state().evidence.size(), 2);
    EXPECT_FALSE(model->state().picking);
}

// A file on disk is measured before it is read: one of the limit's size goes in, one byte more is refused, and a
// huge one (sparse, so the test writes nothing) is refused at once instead of being loaded whole first.
TEST_F(ReportTargetViewModelTest, AFileOnDiskIsMeasuredBeforeItIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Makes a file of the given length without writing content, and leaves the pick's bytes empty
    // so that the model must go to the disk. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    const auto fileOfSize = [&dir](const QString &name, qint64 size) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size)) << name.toStdString();
        PickedImageFile picked;
        picked.path = file.fileName();
        picked.name = name;
        return picked;
    };
    open();
    const qint64 limit = ReportRules::kMaxEvidenceBytes;
    pick({ fileOfSize(QStringLiteral("exact.png"), limit) });
    EXPECT_EQ(fileNames(), QStringList { QStringLiteral("exact.png|image/png") });
    EXPECT_EQ(model->state().evidence.first().bytes.size(), limit);

    // 1 << 40 is 1099511627776 bytes. The cast widens the value before the shift, which an int
    // could not hold, and gives both pairs the same type, as the braced list requires.
    for (const auto &[name, size] : { std::pair { QStringLiteral("over.png"), limit + 1 },
             std::pair { QStringLiteral("huge.png"), qint64(1) << 40 } }) {
        SCOPED_TRACE(name.toStdString());
        // Both files raise the same text, so the text alone could not show the second refusal. The
        // serial must go up by one for each.
        const quint64 serial = model->state().messageSerial;
        pick({ fileOfSize(name, size) });
        EXPECT_EQ(model->state().messageSerial, serial + 1);
        EXPECT_EQ(model->state().message, ReportTargetViewModel::kTooLargeText);
        EXPECT_EQ(model->state().evidence.size(), 1);
    }
}

TEST_F(ReportTargetViewModelTest, ARetriedFilingKeepsItsKeyAndItsUploads)
{
    int uploads = 0;
    net.server.on(QStringLiteral("POST"), kEvidenceUploadPath, [&uploads](const RecordedRequest &) {
        ++uploads;
        // The blanks around the id are deliberate: the filing below must carry "as-1", not " as-1
        // ".
        return FakeResponse::envelope({ { "asset_id", QStringLiteral(" as-%1 ").arg(uploads).toStdString() } });
    });
    int filings = 0;
    net.server.on(QStringLiteral("POST"), kReportsPath, [&filings](const RecordedRequest &) {
        return ++filings == 1 ? FakeResponse::json(200, { { "code", 42201 }, { "message", "举报过于频繁" } })
                              : FakeResponse::envelope(nullptr);
    });
    open();
    // Without a reason the submission returns false. Further down it returns true even when the
    // server refuses the filing, so the result tells whether it ran, not whether it succeeded.
    EXPECT_FALSE(testsupport::runTask(model->submit()));
    model->chooseReason(QStringLiteral("fraud"));
    model->setNote(QStringLiteral("  冒充客服  "));
    pick({ pickedShot(QStringLiteral("C:\\a.png")), pickedShot(QStringLiteral("C:\\b.jpg")) });

    ASSERT_TRUE(testsupport::runTask(model->submit()));
    EXPECT_EQ(model->state().message, QStringLiteral("举报过于频繁"));
    EXPECT_FALSE(model->state().submitting);
    EXPECT_FALSE(model->state().filed);
    ASSERT_TRUE(testsupport::runTask(model->submit()));
    EXPECT_TRUE(model->state().filed);
    // Two images and two submissions, yet two uploads: the ids gained before the refused filing
    // are used again.
    EXPECT_EQ(uploads, 2);

    const QList<RecordedRequest> filed = sent(kReportsPath);
    ASSERT_EQ(filed.size(), 2);
    EXPECT_EQ(filed.at(0).header("Idempotency-Key"), filed.at(1).header("Idempotency-Key"));
    EXPECT_FALSE(filed.at(0).header("Idempotency-Key").isEmpty());
    // Comparing the text of the body fixes the order of the fields as well as the trimmed note and
    // ids.
    EXPECT_EQ(filed.at(1).body.toStdString(), R"({"target_type":"post","target_id":42,"reason_code":"fraud",)"
                                              R"("reason_note":"冒充客服","evidence_asset_ids":["as-1","as-2"]})");
    // The second upload is inspected, and its first form section holds the purpose of the image.
    const QList<RecordedRequest::FormSection> sections = sent(kEvidenceUploadPath).at(1).formSections();
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.at(0).body, QByteArray("report_evidence"));
}

TEST_F(ReportTargetViewModelTest, EveryChangeOfTheFilingTakesANewKey)
{
    net.server.on(QStringLiteral("POST"), kReportsPath, FakeResponse::json(503, { { "code", 1 } }));
    open();
    model->chooseReason(QStringLiteral("spam"));
    QByteArray key;
    // Submits and tells whether the key differs from that of the submission before. The stored key
    // starts empty, so the first call counts as renewed as soon as a key is sent.
    const auto submitAndReadKey = [&] {
        EXPECT_TRUE(testsupport::runTask(model->submit()));
        const QByteArray now = sent(kReportsPath).last().header("Idempotency-Key");
        const bool renewed = now != key;
        key = now;
        return renewed;
    };
    EXPECT_TRUE(submitAndReadKey());
    EXPECT_EQ(model->state().message, QStringLiteral("服务器暂时不可用，请稍后重试"));
    // Nothing changed since the failed attempt, so the key stays and a server could recognise the
    // repeat.
    EXPECT_FALSE(submitAndReadKey());
    model->setNote(QStringLiteral("a"));
    EXPECT_TRUE(submitAndReadKey());
    // Choosing the reason that is already chosen renews the key too: the act of choosing counts,
    // not a difference in value.
    model->chooseReason(QStringLiteral("spam"));
    EXPECT_TRUE(submitAndReadKey());
    pick({ pickedShot(QStringLiteral("C:\\a.png")) });
    // Setting the upload route after the pick is early enough, because images go up on submission.
    net.server.on(QStringLiteral("POST"), kEvidenceUploadPath, FakeResponse::envelope({ { "asset_id", "as" } }));
    EXPECT_TRUE(submitAndReadKey());
    model->removeEvidence(0);
    EXPECT_TRUE(submitAndReadKey());
}

TEST_F(ReportTargetViewModelTest, AMessageReportCarriesTheSnapshotAndAMissingAssetIdFilesNothing)
{
    net.server.on(QStringLiteral("POST"), kReportsPath, FakeResponse::envelope(nullptr));
    ImMessageReportSnapshot snapshot;
    snapshot.providerMessageId = QStringLiteral("m1");
    snapshot.conversationKey = QStringLiteral("c2c:bob");
    snapshot.senderImUserId = QStringLiteral("bob");
    snapshot.contentType = QStringLiteral("text");
    snapshot.contentHash = QStringLiteral("h");
    snapshot.sentAt = Instant::fromMicros(0);
    open({ QStringLiteral("im_message"), std::nullopt, snapshot, QStringLiteral("举报消息") });
    model->chooseReason(QStringLiteral("other"));
    // A blank note does not stop this model even with the reason "other", unlike the chat group
    // one. The note is left out of the body instead.
    model->setNote(QStringLiteral("   "));

    // A reply without an asset id fails in the upload's decoder, as a malformed reply; nothing is filed.
    net.server.on(QStringLiteral("POST"), kEvidenceUploadPath, FakeResponse::envelope({ { "asset_id", "  " } }));
    pick({ pickedShot(QStringLiteral("C:\\a.png")) });
    ASSERT_TRUE(testsupport::runTask(model->submit()));
    EXPECT_EQ(model->state().message, QStringLiteral("服务器返回数据格式异常"));
    EXPECT_FALSE(model->state().evidence.front().assetId.has_value());
    EXPECT_TRUE(sent(kReportsPath).isEmpty());

    // Without the image there is nothing to upload, so the second submission goes straight to the
    // filing.
    model->removeEvidence(0);
    ASSERT_TRUE(testsupport::runTask(model->submit()));
    EXPECT_TRUE(model->state().filed);
    const Json body = *sent(kReportsPath).last().json;
    // The dump of the whole body also proves what is absent: target_id, reason_note and
    // evidence_asset_ids.
    EXPECT_EQ(body.dump(), Json({ { "target_type", "im_message" }, { "reason_code", "other" },
                                    { "im_message_ref", snapshot.toJson() } })
                               .dump());
}

} // namespace

namespace {

// A picked file's own name goes up, whichever separator its local path uses.
TEST(ReportRulesTest, TheEvidenceNameIsTheLastSegmentAtEitherSeparator)
{
    // The later separator wins whichever kind it is: "C:\mixed/dir\c.jpg" gives "c.jpg". A path
    // without one is a name already, and one that ends in a separator gives an empty name.
    const std::pair<const char *, const char *> cases[] = { { "C:\\shots\\a.png", "a.png" },
        { "/home/lin/Pictures/b.webp", "b.webp" }, { "C:\\mixed/dir\\c.jpg", "c.jpg" }, { "d.png", "d.png" },
        { "/home/lin/", "" } };
    for (const auto &[path, name] : cases)
        EXPECT_EQ(ReportRules::nameOf(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

} // namespace
