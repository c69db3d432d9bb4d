/*
 * Tests the feedback form from the first typed text to the sent ticket, with its drafts, pictures
 * and diagnostics. Most tests open the page directly over the fixture's container, act through its
 * widgets and read the outcome from the current toast, the requests the loopback server recorded
 * or the stored preferences; one goes through the router instead. The idempotency key links
 * several of them: it stays while the ticket is unchanged and is renewed when its content changes
 * or it has been sent.
 */
#include "pages/mine/help_feedback_page.h"

#include "api/community/community_moderation_providers.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/mine/feedback_diagnostics_panel.h"
#include "config/app_config.h"
#include "help_feedback_fixture.h"
#include "pages/mine/feedback_upload_tile.h"
#include "pages/mine/help_feedback_routes.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace helpfeedbacktest;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

class HelpFeedbackPageTest : public HelpFeedbackFixture {
protected:
    std::unique_ptr<HelpFeedbackPage> page;

    void TearDown() override
    {
        // The page goes before the base class takes the clipboard consent away, so no page is left
        // running without it.
        page.reset();
        HelpFeedbackFixture::TearDown();
    }

    // By default the diagnostics come seeded, so the page has no need to collect them, and there
    // is no prefix text. reset() takes ownership and drops an earlier page only after the new one
    // is built.
    void open(HelpFeedbackArgs args = { QStringLiteral("环境：生产"), std::nullopt, FeedbackType::featureSuggestion })
    {
        page.reset(HelpFeedbackRoutes::buildPage(container, std::move(args)));
        page->resize(390, 844);
        page->show();
        testsupport::drainEvents();
    }

    static QString toast()
    {
        NuvoToastMessage *current = NuvoToast::current();
        return current ? current->message() : QString();
    }
    // Puts a neutral toast in place of the last one. An assertion then cannot pass on an old
    // message, and “·” still showing means the action said nothing.
    void resetToast() { NuvoToast::show(page.get(), QStringLiteral("·")); }
    void click(QAbstractButton *button)
    {
        resetToast();
        button->click();
        testsupport::drainEvents();
    }
    void waitIdle()
    {
        testsupport::runUntil([&] { return !page->submitting() && !page->picking(); }, std::chrono::seconds(3));
        testsupport::drainEvents();
    }
    void accept(int id = 501)
    {
        net.server.on(QStringLiteral("POST"), kFeedbackPath,
            FakeResponse::envelope({ { "id", id }, { "status", "open" }, { "created_at", "2025-06-01T08:00:00Z" } }));
    }
};

TEST_F(HelpFeedbackPageTest, SignedOutTheTicketIsRefusedButTheDraftIsKeptUnderGuestAndCanBeCopied)
{
    open();
    EXPECT_TRUE(page->diagnosticsPanel()->signedOutNote()->isVisibleTo(page.get()));
    // The two trailing blanks tell the outcomes apart: the draft keeps them, the copied text is
    // trimmed.
    page->descriptionField()->setPlainText(kFeedbackDescription + QStringLiteral("  "));
    click(page->submitButton());
    EXPECT_EQ(toast(), QStringLiteral("未登录时请复制反馈内容，发送至 service@marovane.com"));
    EXPECT_TRUE(sent(kFeedbackPath).isEmpty());

    click(page->diagnosticsPanel()->saveDraftButton());
    EXPECT_EQ(toast(), QStringLiteral("文字草稿已保存，手机号和截图不会保存"));
    // Under the build's environment ("prod" in a packaged client).
    EXPECT_EQ(
        preferences->getString(QStringLiteral("feedback.textDraft.v1.%1.guest").arg(AppConfig::current().environment)),
        kFeedbackDescription + QStringLiteral("  "));

    click(page->diagnosticsPanel()->copyButton());
    EXPECT_EQ(toast(), QStringLiteral("已复制，可发送至 service@marovane.com"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kFeedbackDescription);

    // Restoring needs an empty field, blanks included.
    page->descriptionField()->setPlainText(QStringLiteral(" "));
    click(page->diagnosticsPanel()->restoreDraftButton());
    EXPECT_EQ(toast(), QStringLiteral("请先清空当前内容再恢复草稿"));
    page->descriptionField()->clear();
    const QString key = page->idempotencyKey();
    click(page->diagnosticsPanel()->restoreDraftButton());
    EXPECT_EQ(page->descriptionField()->toPlainText(), kFeedbackDescription + QStringLiteral("  "));
    EXPECT_NE(page->idempotencyKey(), key);
}

TEST_F(HelpFeedbackPageTest, TheKeySurvivesAFailedRetryAndUploadsAreNotRepeated)
{
    signIn();
    open();
    // The key holds the environment and the user id, so user 77 and a guest have separate drafts.
    EXPECT_EQ(page->draftKey(), QStringLiteral("feedback.textDraft.v1.%1.77").arg(AppConfig::current().environment));
    int uploads = 0;
    // Each upload gets its own id, so a second upload would show both in the count and as
    // “asset-2” in the ticket.
    net.server.on(QStringLiteral("POST"), kFeedbackUploadPath, [&uploads](const RecordedRequest &) {
        ++uploads;
        return FakeResponse::envelope({ { "asset_id", "asset-" + std::to_string(uploads) } });
    });
    // The HTTP status is 200 and the failure sits in the body's code, so the page must go by the
    // code.
    net.server.on(QStringLiteral("POST"), kFeedbackPath,
        FakeResponse::json(200, { { "code", 50010 }, { "message", "反馈服务繁忙" } }));
    picker->next = { feedbackShot(QStringLiteral("a.png")) };
    click(page->uploadTile());
    waitIdle();
    ASSERT_EQ(page->evidence().size(), 1);
    page->descriptionField()->setPlainText(kFeedbackDescription);
    page->phoneField()->setText(QStringLiteral("13800138000"));

    // Read once the form is complete, because an edit of the ticket renews the key.
    const QString key = page->idempotencyKey();
    click(page->submitButton());
    waitIdle();
    EXPECT_EQ(toast(), QStringLiteral("反馈服务繁忙"));
    click(page->submitButton());
    waitIdle();
    const QList<RecordedRequest> attempts = sent(kFeedbackPath);
    ASSERT_EQ(attempts.size(), 2);
    for (const RecordedRequest &attempt : attempts) {
        // The same key on both attempts lets a server recognise the second as a repeat of the
        // first, not a new ticket.
        EXPECT_EQ(attempt.header("Idempotency-Key"), key.toUtf8());
        EXPECT_EQ(attempt.json->at("evidence_asset_ids"), Json::array({ "asset-1" }));
        EXPECT_EQ(attempt.json->at("contact_phone"), "13800138000");
    }
    EXPECT_EQ(uploads, 1);
    // The ticket itself goes as JSON; only the picture upload is a multipart form, with a purpose
    // field ahead of the file.
    EXPECT_EQ(attempts.front().formSections().size(), 0);
    const QList<RecordedRequest::FormSection> sections = sent(kFeedbackUploadPath).front().formSections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections.at(0).body, QByteArray("feedback_evidence"));
    EXPECT_EQ(sections.at(1).filename, QStringLiteral("a.png"));
    EXPECT_EQ(sections.at(1).contentType, QByteArray("image/png"));

    // One character more is another ticket; success then empties the form.
    page->descriptionField()->setPlainText(kFeedbackDescription + QStringLiteral("。"));
    EXPECT_NE(page->idempotencyKey(), key);
    const QString edited = page->idempotencyKey();
    preferences->setString(page->draftKey(), QStringLiteral("旧草稿"));
    // This drops the upload reply too. The ticket can still be sent, because the evidence already
    // has its asset id.
    net.server.clearHandlers();
    accept(501);
    click(page->submitButton());
    waitIdle();
    EXPECT_EQ(sent(kFeedbackPath).last().header("Idempotency-Key"), edited.toUtf8());
    EXPECT_EQ(toast(), QStringLiteral("反馈已提交，工单编号：501"));
    EXPECT_TRUE(page->descriptionField()->toPlainText().isEmpty());
    EXPECT_TRUE(page->phoneField()->text().isEmpty());
    EXPECT_TRUE(page->evidence().isEmpty());
    EXPECT_NE(page->idempotencyKey(), edited);
    EXPECT_FALSE(preferences->contains(page->draftKey()));
}

TEST_F(HelpFeedbackPageTest, PickingHonoursTheLimitTheTypesAndTheSize)
{
    signIn();
    open();
    picker->next = { feedbackShot(QStringLiteral("one.png")) };
    click(page->uploadTile());
    waitIdle();
    ASSERT_EQ(page->evidence().size(), 1);

    // Six files for two free places. The GIF is refused by type and huge.png by size, one byte
    // over 5 * 1024 * 1024 = 5,242,880. EXACT.JPG is exactly at the limit and is kept, c.webp
    // takes the third place, and d.png and e.png are left over.
    picker->next = { feedbackShot(QStringLiteral("anim.gif")), feedbackShot(QStringLiteral("huge.png"), 5'242'881),
        feedbackShot(QStringLiteral("EXACT.JPG"), 5'242'880), feedbackShot(QStringLiteral("c.webp")), feedbackShot(QStringLiteral("d.png")),
        feedbackShot(QStringLiteral("e.png")) };
    click(page->uploadTile());
    waitIdle();
    ASSERT_EQ(picker->requests.size(), 2);
    // Three places less the one taken leaves 2. The scripted picker returns more than that, so the
    // page has to cut the list itself.
    EXPECT_EQ(picker->requests.last().limit, 2);
    EXPECT_EQ(picker->requests.last().imageQuality, 92);
    ASSERT_EQ(page->evidence().size(), 3);
    EXPECT_EQ(page->evidence().at(1).fileName, QStringLiteral("EXACT.JPG"));
    // The bytes are all 'x', so the type cannot come from the content; the capitals in “.JPG” do
    // not matter either.
    EXPECT_EQ(page->evidence().at(1).mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(page->evidence().at(2).mimeType, QStringLiteral("image/webp"));
    EXPECT_FALSE(page->uploadTile()->isVisibleTo(page.get()));

    page->removeEvidence(0);
    testsupport::drainEvents();
    EXPECT_TRUE(page->uploadTile()->isVisibleTo(page.get()));

    // A held pick makes the form inert; a failing one says so.
    picker->hold = true;
    // Both settings must be made before the click: the pick then waits until release() and fails
    // there.
    picker->failNext = true;
    page->uploadTile()->click();
    testsupport::drainEvents();
    EXPECT_TRUE(page->picking());
    EXPECT_FALSE(page->submitButton()->isEnabled());
    EXPECT_FALSE(page->descriptionField()->isEnabled());
    EXPECT_FALSE(page->uploadTile()->isEnabled());
    // Reset while the pick is still held, so the toast read below must come from its failure.
    resetToast();
    picker->release();
    waitIdle();
    EXPECT_EQ(toast(), QStringLiteral("图片选择失败，请重试"));
    EXPECT_TRUE(page->submitButton()->isEnabled());
}

TEST_F(HelpFeedbackPageTest, DiagnosticsAreCollectedWhenNotSeededAndAttachedOnlyWhenTicked)
{
    signIn();
    // Without seeded diagnostics the page collects its own, and they may arrive after it is shown,
    // hence the wait.
    open(HelpFeedbackArgs {});
    testsupport::runUntil([&] { return page->diagnostics().has_value(); });
    EXPECT_TRUE(page->diagnostics()->contains(QStringLiteral("页面：help-feedback")));
    EXPECT_TRUE(page->diagnosticsPanel()->diagnosticsSection()->isVisibleTo(page.get()));
    page->descriptionField()->setPlainText(kFeedbackDescription);
    EXPECT_EQ(page->submissionText(), kFeedbackDescription);

    const QString key = page->idempotencyKey();
    page->diagnosticsPanel()->includeBox()->click();
    testsupport::runUntil([&] { return page->includeDiagnostics(); });
    EXPECT_TRUE(page->diagnosticsPanel()->includeBox()->isChecked());
    // The diagnostics are part of the text sent, so ticking the box makes another ticket.
    EXPECT_NE(page->idempotencyKey(), key);
    EXPECT_EQ(page->submissionText(), kFeedbackDescription + QStringLiteral("\n\n诊断信息：\n") + *page->diagnostics());
}

TEST_F(HelpFeedbackPageTest, FaqSearchAndTheReportsEntry)
{
    net.server.on(QStringLiteral("GET"), kModerationCapabilitiesPath,
        FakeResponse::envelope({ { "enabled", true }, { "can_hide", false } }));
    signIn();
    open(HelpFeedbackArgs { std::nullopt, QStringLiteral("申诉：帖子 12"), FeedbackType::serviceSuggestion });
    EXPECT_EQ(page->type(), FeedbackType::serviceSuggestion);
    EXPECT_EQ(page->prefixLabel()->text(), QStringLiteral("申诉：帖子 12"));
    // The entry appears once the capabilities have been read; “enabled” is enough, even with
    // can_hide false.
    testsupport::runUntil([&] { return page->reportsAction()->isVisibleTo(page.get()); });

    EXPECT_EQ(page->visibleQuestions().size(), 5);
    EXPECT_FALSE(page->faqClearButton()->isVisibleTo(page.get()));
    page->faqSearchField()->setText(QStringLiteral("  封禁 "));
    EXPECT_EQ(page->visibleQuestions(), QStringList { QStringLiteral("账号被封禁怎么办？") });
    EXPECT_TRUE(page->faqClearButton()->isVisibleTo(page.get()));
    page->faqSearchField()->setText(QStringLiteral("火星"));
    testsupport::drainEvents();
    EXPECT_TRUE(page->visibleQuestions().isEmpty());
    EXPECT_TRUE(page->faqEmptyLabel()->isVisibleTo(page.get()));
    page->faqClearButton()->click();
    testsupport::drainEvents();
    EXPECT_EQ(page->visibleQuestions().size(), 5);
    EXPECT_FALSE(page->faqEmptyLabel()->isVisibleTo(page.get()));
}

// The sign-in page pushes this screen for a visitor who could not sign in. An entry that needs an account
// would only take them back to the sign-in page, rebuilt, with what they typed there gone.
TEST_F(HelpFeedbackPageTest, ASignedOutVisitorIsNotOfferedTheReportsEntry)
{
    net.server.on(QStringLiteral("GET"), kModerationCapabilitiesPath,
        FakeResponse::envelope({ { "enabled", true }, { "can_hide", false } }));
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    HelpFeedbackRoutes::registerPages(*router, container);
    router->start();
    testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/login"); });
    // A QPointer turns null if the page is deleted, which is how the end of the test can tell a
    // kept page from a rebuilt one.
    const QPointer<QWidget> login = router->currentPage();

    // The task ends when the pushed page is popped, so it is kept and awaited only after pop().
    auto pushed = router->push(QStringLiteral("/mine/help"));
    testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/mine/help"); });
    auto *shown = qobject_cast<HelpFeedbackPage *>(router->currentPage());
    ASSERT_NE(shown, nullptr);
    // The server grants the capability even so.
    testsupport::runUntil([&] { return shown->state().moderationEnabled; });
    testsupport::drainEvents();
    EXPECT_FALSE(shown->reportsAction()->isVisibleTo(shown));
    // click() also works on a hidden button unless it is disabled, so this shows that triggering
    // the entry leads nowhere.
    shown->reportsAction()->click();
    testsupport::drainEvents();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/mine/help"));
    EXPECT_EQ(router->currentPage(), shown);

    EXPECT_TRUE(router->pop());
    testsupport::runTask(std::move(pushed));
    ASSERT_TRUE(login);
    EXPECT_EQ(router->currentPage(), login.data()) << "the sign-in page below is kept";
}

TEST_F(HelpFeedbackPageTest, AnAccountChangeStopsSendingAndDrafts)
{
    signIn();
    open();
    page->descriptionField()->setPlainText(kFeedbackDescription);
    // The page was opened for user 77 and stays open while the session becomes that of user 88.
    signIn(QStringLiteral("88"));
    click(page->submitButton());
    EXPECT_EQ(toast(), QStringLiteral("账号已变化，请重新进入反馈页"));
    click(page->diagnosticsPanel()->saveDraftButton());
    // The neutral toast is still there: the save is dropped without a word and, as checked next,
    // nothing is stored.
    EXPECT_EQ(toast(), QStringLiteral("·"));
    EXPECT_TRUE(preferences->keys().isEmpty());
}

} // namespace
