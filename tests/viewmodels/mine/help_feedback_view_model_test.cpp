/*
 * Runs the feedback form's view model through its asynchronous actions: ticking diagnostics,
 * picking screenshots, copying, submitting and keeping a draft. The fixture supplies the fake
 * server, picker and preferences, and this class adds a consent check whose answer a test can give
 * at once or hold back. Most tests fill the form, start an action and then compare the message,
 * the idempotency key and the requests sent. The key stands for the form's content: an edit that
 * changes the content renews it, while a refused or failed submission leaves it alone.
 */
#include "viewmodels/mine/help_feedback_view_model.h"

#include "async/completer.h"
#include "pages/mine/help_feedback_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace helpfeedbacktest;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

class HelpFeedbackViewModelTest : public HelpFeedbackFixture {
protected:
    // What the legal scope check answers; a pending completer keeps it waiting.
    std::optional<Completer<bool>> scopeAnswer;
    // The answer given at once when no completer is set. Changing it mid-test withdraws or
    // restores the consent for later questions.
    bool scopeAccepts = true;
    // Records each scope asked for, in order, so a test can check that the right consent was
    // requested.
    QStringList scopesAsked;
    std::unique_ptr<HelpFeedbackViewModel> model;

    // The model is built on the base fixture's container and its consent callback uses this
    // object, so it is destroyed before the base class tears its parts down.
    void TearDown() override
    {
        model.reset();
        HelpFeedbackFixture::TearDown();
    }

    // Builds the model with the given arguments and drains events, so work started on construction
    // has settled before the test acts.
    void open(HelpFeedbackArgs args = { QStringLiteral("环境：生产"), std::nullopt, FeedbackType::featureSuggestion })
    {
        model = std::make_unique<HelpFeedbackViewModel>(container, std::move(args), [this](QString scope) {
            scopesAsked << scope;
            return ask();
        });
        testsupport::drainEvents();
    }

    QCoro::Task<bool> ask()
    {
        // Looked up at the moment of asking. A test can therefore tick the box with an immediate
        // yes and set a completer afterwards, so that only the submission's question waits.
        if (scopeAnswer) {
            auto waiting = scopeAnswer->future();
            const bool accepted = co_await std::move(waiting);
            co_return accepted;
        }
        co_return scopeAccepts;
    }

    [[nodiscard]] QString message() const { return model->state().message.text; }
};

TEST_F(HelpFeedbackViewModelTest, FormChecksRefuseBeforeAnythingIsSent)
{
    signIn();
    // Twenty characters of diagnostics and a prefix in front.
    open(HelpFeedbackArgs { QString(20, QChar(u'诊')), QStringLiteral("申诉：帖子 12"), FeedbackType::serviceSuggestion });
    // The long case comes to 8 + 2 + 1990 + 8 + 20 = 2028 characters: prefix, blank line,
    // description, diagnostics heading and diagnostics. The last phone number has eleven digits
    // and fails on its opening 12 alone.
    const struct {
        const char *name;
        QString description;
        bool includeDiagnostics;
        QString phone;
        QString message;
    } cases[] = {
        // The prefix and the diagnostics do not make a short description long enough.
        { "nine characters", QStringLiteral(" 一二三四五六七八九 "), true, QString(),
            QStringLiteral("请填写至少10字的说明，含诊断信息总计不超过2000字") },
        { "total over 2000 with diagnostics", QString(1990, QChar(u'字')), true, QString(),
            QStringLiteral("请填写至少10字的说明，含诊断信息总计不超过2000字") },
        { "ten digits", kFeedbackDescription, false, QStringLiteral("1380013800"),
            QStringLiteral("请输入有效的 11 位中国大陆手机号") },
        { "starts with 12", kFeedbackDescription, false, QStringLiteral("12800138000"),
            QStringLiteral("请输入有效的 11 位中国大陆手机号") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::runTask(model->setIncludeDiagnostics(c.includeDiagnostics)));
        model->setDescription(c.description);
        model->setPhone(c.phone);
        // Read after the edits, since they renew the key. What is checked is that the refused
        // submission itself does not.
        const QString key = model->state().idempotencyKey;
        // True means that the action ran to its end, not that anything was sent. False is the
        // result when it is turned away or abandoned.
        EXPECT_TRUE(testsupport::runTask(model->submit()));
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(model->state().idempotencyKey, key);
        EXPECT_FALSE(model->state().submitting);
    }
    EXPECT_TRUE(nothingSent());
}

TEST_F(HelpFeedbackViewModelTest, TheDescriptionIsCutAtTheFieldLimitAndEveryChangeRenewsTheKey)
{
    open();
    QString key = model->state().idempotencyKey;
    // Compares with the last key seen and then remembers the current one, so each call reports on
    // the changes since the previous call.
    const auto renewed = [&] {
        const bool changed = model->state().idempotencyKey != key;
        key = model->state().idempotencyKey;
        return changed;
    };
    model->setDescription(QString(2001, QChar(u'字')));
    EXPECT_EQ(model->state().description.size(), 2000);
    EXPECT_TRUE(renewed());
    // The field already holds these 2000 characters after the cut, so setting them again changes
    // nothing and keeps the key.
    model->setDescription(QString(2000, QChar(u'字')));
    EXPECT_FALSE(renewed());
    model->setPhone(QStringLiteral("138"));
    EXPECT_TRUE(renewed());
    // This is the type the form was opened with, so choosing it is no change.
    model->chooseType(FeedbackType::featureSuggestion);
    EXPECT_FALSE(renewed());
    model->chooseType(FeedbackType::visualSuggestion);
    EXPECT_TRUE(renewed());
    // The FAQ search is not part of what is submitted, so it leaves the key alone. The query is
    // trimmed before it is stored.
    model->setFaqQuery(QStringLiteral(" UP "));
    EXPECT_FALSE(renewed());
    EXPECT_EQ(model->state().faqQuery, QStringLiteral("UP"));
    ASSERT_EQ(model->state().questions.size(), 2);
    EXPECT_EQ(model->state().questions.at(1).question, QStringLiteral("如何创建社区？"));
}

TEST_F(HelpFeedbackViewModelTest, AnUnacceptedDiagnosticsScopeDropsTickCopyAndSubmitSilently)
{
    signIn();
    open();
    scopeAccepts = true;
    ASSERT_TRUE(testsupport::runTask(model->setIncludeDiagnostics(true)));
    model->setDescription(kFeedbackDescription);
    QGuiApplication::clipboard()->setText(QStringLiteral("旧内容"));

    // The box stays ticked while the consent is withdrawn. Copying and submitting must each ask
    // again instead of relying on the earlier yes.
    scopeAccepts = false;
    const quint64 before = model->state().message.serial;
    EXPECT_TRUE(testsupport::runTask(model->copyFeedback()));
    EXPECT_TRUE(testsupport::runTask(model->submit()));
    // The serial would move even if the same text were shown again, so comparing it catches a
    // message that comparing texts could miss.
    EXPECT_EQ(model->state().message.serial, before);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("旧内容"));
    EXPECT_TRUE(nothingSent());

    // Unticking needs no consent; ticking again is refused and the flag stays off.
    ASSERT_TRUE(testsupport::runTask(model->setIncludeDiagnostics(false)));
    EXPECT_FALSE(model->state().includeDiagnostics);
    const QString key = model->state().idempotencyKey;
    ASSERT_TRUE(testsupport::runTask(model->setIncludeDiagnostics(true)));
    EXPECT_FALSE(model->state().includeDiagnostics);
    EXPECT_EQ(model->state().idempotencyKey, key);
    for (const QString &scope : scopesAsked)
        EXPECT_EQ(scope, QStringLiteral("diagnostic_feedback"));
}

TEST_F(HelpFeedbackViewModelTest, AnAccountChangeWhileTheConsentIsAskedDropsTheSubmission)
{
    signIn();
    open();
    ASSERT_TRUE(testsupport::runTask(model->setIncludeDiagnostics(true)));
    model->setDescription(kFeedbackDescription);
    // Set after the tick above has had its immediate yes, so the submission is the one left
    // waiting.
    scopeAnswer.emplace();
    const quint64 before = model->state().message.serial;
    auto submitting = model->submit();
    testsupport::drainEvents();
    EXPECT_TRUE(model->actionRunning());
    // The account has to change before the consent is answered. The yes then arrives for an
    // account that is no longer signed in, and the submission must stop there.
    signIn(QStringLiteral("88"));
    scopeAnswer->complete(true);
    EXPECT_FALSE(testsupport::runTask(std::move(submitting)));
    EXPECT_FALSE(model->state().submitting);
    EXPECT_EQ(model->state().message.serial, before);
    EXPECT_TRUE(nothingSent());
    // The screen stays bound to the account it opened for.
    model->saveDraft();
    EXPECT_TRUE(preferences->keys().isEmpty());
}

TEST_F(HelpFeedbackViewModelTest, CopyingWorksWhileASubmissionRunsAndAFailureKeepsFormAndKey)
{
    signIn();
    open();
    picker->next = { feedbackShot(QStringLiteral("a.png")) };
    ASSERT_TRUE(testsupport::runTask(model->pickEvidence(nullptr)));
    model->setDescription(kFeedbackDescription);
    // The slow upload keeps the submission in flight while the checks below try the other actions.
    FakeResponse slowUpload = FakeResponse::envelope({ { "asset_id", "asset-1" } });
    slowUpload.delayMs = 300;
    net.server.on(QStringLiteral("POST"), kFeedbackUploadPath, slowUpload);
    // "id" 0 is no ticket.
    net.server.on(QStringLiteral("POST"), kFeedbackPath,
        FakeResponse::envelope({ { "id", 0 }, { "status", "open" }, { "created_at", "2025-06-01T08:00:00Z" } }));
    const QString key = model->state().idempotencyKey;

    auto submitting = model->submit();
    testsupport::runUntil([&] { return model->state().submitting; });
    EXPECT_FALSE(model->state().editable());
    // Picking, editing the screenshots and a second submission wait; copying does not.
    EXPECT_FALSE(testsupport::runTask(model->submit()));
    EXPECT_FALSE(testsupport::runTask(model->pickEvidence(nullptr)));
    model->removeEvidence(0);
    EXPECT_EQ(model->state().evidence.size(), 1);
    EXPECT_TRUE(testsupport::runTask(model->copyFeedback()));
    EXPECT_EQ(message(), QStringLiteral("已复制，可发送至 service@marovane.com"));
    // Diagnostics are not ticked and there is no prefix, so the copied text is the description
    // alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kFeedbackDescription);

    EXPECT_TRUE(testsupport::runTask(std::move(submitting)));
    EXPECT_EQ(message(), QStringLiteral("服务器返回数据格式异常"));
    EXPECT_FALSE(model->state().submitting);
    EXPECT_EQ(model->state().description, kFeedbackDescription);
    // An unchanged key lets a retry of the same content go out under the same identity.
    EXPECT_EQ(model->state().idempotencyKey, key);
    ASSERT_EQ(model->state().evidence.size(), 1);
    // The upload succeeded before the ticket's reply was rejected, so the screenshot keeps the id
    // it was given.
    EXPECT_EQ(model->state().evidence.front().assetId, QStringLiteral("asset-1"));
}

TEST_F(HelpFeedbackViewModelTest, FailedUploadsPicksAndDraftsShowTheirOwnTexts)
{
    signIn();
    open();
    // An upload reply without an asset id fails in the upload's decoder, as a malformed reply.
    picker->next = { feedbackShot(QStringLiteral("a.webp")) };
    ASSERT_TRUE(testsupport::runTask(model->pickEvidence(nullptr)));
    net.server.on(QStringLiteral("POST"), kFeedbackUploadPath, FakeResponse::envelope({ { "asset_id", "  " } }));
    model->setDescription(kFeedbackDescription);
    EXPECT_TRUE(testsupport::runTask(model->submit()));
    EXPECT_EQ(message(), QStringLiteral("服务器返回数据格式异常"));
    // Screenshots go up before the feedback itself, so a failed upload means that no ticket
    // request is made.
    EXPECT_TRUE(sent(kFeedbackPath).isEmpty());
    EXPECT_FALSE(model->state().evidence.front().assetId.has_value());

    picker->failNext = true;
    model->removeEvidence(0);
    EXPECT_TRUE(testsupport::runTask(model->pickEvidence(nullptr)));
    EXPECT_EQ(message(), QStringLiteral("图片选择失败，请重试"));
    EXPECT_FALSE(model->state().picking);

    // A draft that cannot be stored or read.
    preferences.reset();
    // The preferences are gone by now, so storing and reading both fail, each with a message of
    // its own.
    model->saveDraft();
    EXPECT_EQ(message(), QStringLiteral("草稿保存失败，请复制反馈内容"));
    model->restoreDraft();
    EXPECT_EQ(message(), QStringLiteral("草稿读取失败"));
}

TEST_F(HelpFeedbackViewModelTest, AHolderDestroyedDuringAPickIsNotTouched)
{
    open();
    picker->hold = true;
    picker->next = { feedbackShot(QStringLiteral("a.png")) };
    auto picking = model->pickEvidence(nullptr);
    // Lets the pick reach the held picker, so the model is destroyed while its coroutine is
    // suspended there.
    testsupport::drainEvents();
    EXPECT_TRUE(model->state().picking);
    model.reset();
    picker->release();
    // Once released, the coroutine must notice that its model is gone before it writes any state,
    // and it reports false.
    EXPECT_FALSE(testsupport::runTask(std::move(picking)));
}

} // namespace
