/*
 * Exercises the start-up gate that asks for privacy consent before the application is built. A
 * harness supplies the gate's callbacks for reading the stored choice, saving acceptance, building
 * the application and loading document text, and counts or records the calls. Stored consent goes
 * straight to the application, while a missing one shows the consent content, whose accept button
 * saves first and only then lets the application in. Failures on either side must leave the user
 * at the gate with a way to try again. Completers hold a read or a save open, so that the states
 * in between can be checked.
 */
#include "pages/legal/privacy_consent_gate.h"

#include "async/completer.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_html_document.h"
#include "components/legal/legal_html_view.h"
#include "components/common/async_body_notice.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/legal_text_label.h"
#include "components/legal/privacy_consent_content.h"
#include "components/mine/mine_setting_row.h"
#include "pages/legal/privacy_local_document_page.h"
#include "support/run_task.h"
#include "viewmodels/legal/legal_test_release.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::drainEvents;
using testsupport::runUntil;

// The callbacks capture this object, so each test declares the harness before the gate; locals are
// destroyed in reverse order and the gate goes first. Fields can be changed between steps, since
// the callbacks read them when they are called.
struct GateHarness {
    bool stored = false;
    bool readFails = false;
    int reads = 0;
    int accepts = 0;
    int builds = 0;
    // Shared by all saves. A completer carries one outcome, so a second attempt in the same test
    // needs a fresh one assigned first.
    Completer<void> accept;
    QStringList loadedAssets;
    bool documentFails = false;
    // Set: the read waits for it.
    std::optional<Completer<bool>> pendingRead;

    // With previousConsent false the content shows the welcome wording, with true the update
    // wording. Passing an edited release changes the texts bound to the content.
    std::unique_ptr<PrivacyConsentGate> make(bool previousConsent, Json release = legaltest::shippedReleaseJson())
    {
        auto gate = std::make_unique<PrivacyConsentGate>(std::make_unique<PrivacyConsentGateViewModel>(
            [this]() -> QCoro::Task<bool> {
                // Counted before any failure or wait, so a failed read followed by a retry gives
                // 2.
                ++reads;
                if (readFails)
                    throw std::runtime_error("Legal release is not effective yet");
                // Without a pending read the stored flag is returned at once; with one, the gate
                // stays on its loading view until the test completes it.
                if (pendingRead) {
                    const bool value = co_await pendingRead->future();
                    co_return value;
                }
                co_return stored;
            },
            [this]() -> QCoro::Task<void> {
                // Counted before the wait, so a save still in progress already shows up in the
                // count.
                ++accepts;
                co_await accept.future();
            }),
            [this]() -> QWidget * {
                ++builds;
                auto *app = new QLabel(QStringLiteral("应用"));
                // The name lets a test recognise that the view in the gate is the widget built
                // here.
                app->setObjectName(QStringLiteral("application"));
                return app;
            },
            PrivacyConsentPresentation::bound(legaltest::release(release), previousConsent),
            [this](QString asset) -> QCoro::Task<QString> {
                // The path is kept even if the load then fails.
                loadedAssets.append(asset);
                if (documentFails)
                    throw std::runtime_error("Legal document integrity failure");
                co_return QStringLiteral("<html><head><title>t</title></head><body><p>正文 %1</p></body></html>").arg(asset);
            });
        gate->resize(390, 844);
        gate->show();
        return gate;
    }
};

// Googletest's ASSERT macros need a function returning void. A null button ends only this helper,
// with a recorded failure, and the calling test carries on. The simulated mouse press has no
// effect on a disabled button.
void click(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(PrivacyConsentGate, StoredConsentGoesStraightThrough)
{
    GateHarness harness;
    // Holds the read open, as the loading view could otherwise be gone before it is checked.
    harness.pendingRead.emplace();
    auto gate = harness.make(false);
    EXPECT_EQ(gate->currentGateView(), gate->loadingView());
    harness.pendingRead->complete(true);
    runUntil([&] { return gate->applicationView() != nullptr; });
    EXPECT_EQ(harness.builds, 1);
    EXPECT_EQ(gate->applicationView()->objectName(), QStringLiteral("application"));
    // Pending events run first, so that the discarded consent screens are gone when the gate is
    // searched for them.
    drainEvents();
    EXPECT_EQ(gate->gateApp(), nullptr);
    EXPECT_TRUE(gate->findChildren<PrivacyConsentContent *>().isEmpty());
    EXPECT_EQ(harness.accepts, 0);
}

TEST(PrivacyConsentGate, FirstStartShowsTheWelcomeTexts)
{
    GateHarness harness;
    harness.pendingRead.emplace();
    auto gate = harness.make(false);
    EXPECT_EQ(gate->currentGateView(), gate->loadingView());
    harness.pendingRead->complete(false);
    // A stored answer of false is not an error: it leads to the consent content, not to the retry
    // view.
    runUntil([&] { return gate->currentGateView() == gate->content(); });
    PrivacyConsentContent *content = gate->content();
    EXPECT_EQ(content->scrollArea()->objectName(), QStringLiteral("privacy-consent-scroll"));
    EXPECT_EQ(content->titleLabel()->plainText(), QStringLiteral("欢迎使用 MaroVane"));
    EXPECT_EQ(content->dateLabel()->plainText(), QStringLiteral("生效日期：2025-03-01"));
    EXPECT_FALSE(content->summaryBox()->isVisible());
    EXPECT_EQ(content->bodyLabel()->plainText(),
        QStringLiteral("同意后，您可使用手机号登录，并按需使用聊天、发布内容等功能。相机、麦克风、相册和通讯录等权限会在相关功能需要时另行申请。"));
    ASSERT_EQ(content->documentRows().size(), 2);
    EXPECT_EQ(content->documentRows().at(0)->titleLabel()->text(), QStringLiteral("用户协议"));
    EXPECT_EQ(content->documentRows().at(1)->titleLabel()->text(), QStringLiteral("隐私政策"));
    EXPECT_TRUE(content->documentRows().at(0)->showsChevron());
    EXPECT_EQ(content->acceptButton()->text(), QStringLiteral("同意并继续"));
    EXPECT_EQ(content->declineButton()->text(), QStringLiteral("暂不同意"));
    EXPECT_FALSE(content->errorLabel()->isVisible());
    EXPECT_FALSE(content->declinedLabel()->isVisible());
    EXPECT_LE(content->findChild<QWidget *>(QStringLiteral("privacy-consent-column"))->width(), 480);
    // The application must not even be constructed while consent is outstanding, not merely be
    // hidden.
    EXPECT_EQ(harness.builds, 0);
}

TEST(PrivacyConsentGate, ReturningUserSeesTheUpdateAndItsSummary)
{
    GateHarness harness;
    Json release = legaltest::shippedReleaseJson();
    // A notice in the release takes the place of the line with the effective date, which the
    // first-start test sees as 2025-03-01.
    release["effective_notice"] = "本次协议于公告之日起生效";
    auto gate = harness.make(true, release);
    runUntil([&] { return gate->currentGateView() == gate->content(); });
    PrivacyConsentContent *content = gate->content();
    EXPECT_EQ(content->titleLabel()->plainText(), QStringLiteral("协议更新"));
    EXPECT_EQ(content->dateLabel()->plainText(), QStringLiteral("本次协议于公告之日起生效"));
    EXPECT_TRUE(content->summaryBox()->isVisible());
    // Compared with the release JSON itself, so new wording in the shipped summary does not break
    // the test.
    EXPECT_EQ(content->summaryLabel()->plainText(), QString::fromStdString(release["change_summary"].get<std::string>()));
}

TEST(PrivacyConsentGate, DeclineKeepsTheUserOutUntilAccepted)
{
    GateHarness harness;
    auto gate = harness.make(false);
    runUntil([&] { return gate->currentGateView() == gate->content(); });
    PrivacyConsentContent *content = gate->content();

    // Declining saves nothing and closes nothing; it only reveals the explanation, and accepting
    // stays possible.
    click(content->declineButton());
    EXPECT_TRUE(content->declinedLabel()->isVisible());
    EXPECT_EQ(content->declinedLabel()->plainText(),
        QStringLiteral("您尚未同意隐私政策，暂不进入应用。您可以继续阅读协议，或选择同意后继续。"));
    EXPECT_EQ(harness.builds, 0);

    click(content->acceptButton());
    // The first click has already disabled the button, so the second must not start another save.
    // The accept count below stays at 1.
    click(content->acceptButton());
    EXPECT_EQ(content->acceptButton()->text(), QStringLiteral("正在保存"));
    EXPECT_FALSE(content->acceptButton()->isEnabled());
    EXPECT_FALSE(content->declineButton()->isEnabled());
    EXPECT_EQ(harness.accepts, 1);

    // Only the finished save opens the way; until here the application was neither built nor
    // shown.
    harness.accept.complete();
    runUntil([&] { return gate->applicationView() != nullptr; });
    EXPECT_EQ(harness.builds, 1);
    EXPECT_EQ(harness.accepts, 1);
}

TEST(PrivacyConsentGate, FailedSaveShowsTheErrorAndAllowsAnotherTry)
{
    GateHarness harness;
    auto gate = harness.make(false);
    runUntil([&] { return gate->currentGateView() == gate->content(); });
    PrivacyConsentContent *content = gate->content();
    click(content->acceptButton());
    harness.accept.fail(std::runtime_error("Consent write failed"));
    // The button becoming enabled again marks the end of the failed save, so the error text can be
    // checked after it.
    runUntil([&] { return content->acceptButton()->isEnabled(); });
    EXPECT_TRUE(content->errorLabel()->isVisible());
    EXPECT_EQ(content->errorLabel()->plainText(), QStringLiteral("无法保存隐私选择，请重试"));
    EXPECT_EQ(content->acceptButton()->text(), QStringLiteral("同意并继续"));
    EXPECT_EQ(gate->applicationView(), nullptr);

    // The old completer has already failed. Its replacement must be in place before the click,
    // because the save callback waits on whatever the harness holds at that moment.
    harness.accept = Completer<void>();
    click(content->acceptButton());
    // The new save is still pending here, so the old error is cleared when an attempt starts, not
    // when it succeeds.
    EXPECT_FALSE(content->errorLabel()->isVisible());
    harness.accept.complete();
    runUntil([&] { return gate->applicationView() != nullptr; });
}

TEST(PrivacyConsentGate, ReadFailureShowsRetry)
{
    GateHarness harness;
    // Set before the gate is made, since the gate reads the choice without being asked.
    harness.readFails = true;
    auto gate = harness.make(false);
    runUntil([&] { return gate->currentGateView() == gate->readFailedView(); });
    auto *text = qobject_cast<AsyncBodyNotice *>(gate->readFailedView());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("无法读取隐私选择，请重试"));
    auto *retry = gate->readFailedView()->findChild<QPushButton *>(QStringLiteral("privacy-consent-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("重试"));

    harness.readFails = false;
    // The retry must run the read callback again to see this value; a remembered failure or result
    // would keep the application out.
    harness.stored = true;
    click(retry);
    runUntil([&] { return gate->applicationView() != nullptr; });
    EXPECT_EQ(harness.reads, 2);
}

TEST(PrivacyConsentGate, DocumentRowsOpenTheShippedTextOnTheGatesOwnStack)
{
    GateHarness harness;
    auto gate = harness.make(false);
    runUntil([&] { return gate->currentGateView() == gate->content(); });
    // Row 0 is the user agreement and row 1 the privacy policy, in the order the first-start test
    // checks.
    QTest::mouseClick(gate->content()->documentRows().at(1), Qt::LeftButton);
    // The consent content is the bottom entry of the gate's stack, so one open document makes the
    // depth 2.
    ASSERT_EQ(gate->pageStack()->depth(), 2);
    auto *page = qobject_cast<PrivacyLocalDocumentPage *>(gate->pageStack()->top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("隐私政策"));
    EXPECT_EQ(page->appBar()->leadingTooltip(), QStringLiteral("返回"));
    runUntil([&] { return page->bodyView()->objectName() == QStringLiteral("privacy-local-document"); });
    // The loader gets the full asset path named by the release, and one visit loads it once.
    EXPECT_EQ(harness.loadedAssets, QStringList { QStringLiteral("assets/legal/releases/privacy-policy-20250301.html") });
    auto *document = qobject_cast<LegalHtmlDocument *>(page->bodyView());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->view()->toPlainText().contains(QStringLiteral("正文")));

    QTest::mouseClick(page->appBar()->leadingButton(), Qt::LeftButton);
    EXPECT_EQ(gate->pageStack()->depth(), 1);

    // Turned on only after the first document has been shown, so the same gate covers both a good
    // and a failing load.
    harness.documentFails = true;
    QTest::mouseClick(gate->content()->documentRows().at(0), Qt::LeftButton);
    auto *failing = qobject_cast<PrivacyLocalDocumentPage *>(gate->pageStack()->top());
    ASSERT_NE(failing, nullptr);
    runUntil([&] { return qobject_cast<AsyncBodyNotice *>(failing->bodyView()) != nullptr; });
    EXPECT_EQ(qobject_cast<AsyncBodyNotice *>(failing->bodyView())->text(), QStringLiteral("协议加载失败，请返回后重试"));

    // Entering the app discards the gate's own app with the open document page.
    gate->content()->acceptButton()->click();
    harness.accept.complete();
    runUntil([&] { return gate->applicationView() != nullptr; });
    drainEvents();
    EXPECT_TRUE(gate->findChildren<PrivacyLocalDocumentPage *>().isEmpty());
}

} // namespace
