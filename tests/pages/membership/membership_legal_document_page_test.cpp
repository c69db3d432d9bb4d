/*
 * Checks the page that shows the membership terms or privacy policy, and the helper that opens
 * outside membership links. Documents reach the page through a provider in a container, which
 * tests override to make reads fail or bytes differ. A failed load or digest check must end in a
 * retry notice, never in document text. Links go to a launcher that refuses them, so the failure
 * dialogs can be tested without opening a browser.
 */
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "models/legal/legal_asset_bundle.h"
#include "pages/membership/membership_legal_document_page.h"
#include "platform/desktop/external_url_launcher.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "services/legal/membership_purchase_legal_documents.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "viewmodels/membership/membership_legal_document_state.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Returning false reports that the link could not be opened, which is what brings up the failure
// dialog. The count shows that an attempt was made.
class RefusingLauncher final : public ExternalUrlLauncher {
public:
    int launches = 0;
    bool launch(const QUrl &) override
    {
        ++launches;
        return false;
    }
};

TEST(MembershipLegalDocumentPageTest, ShowsTheVerifiedDocumentAndTheEulaOnlyWithTheTerms)
{
    auto launcher = std::make_shared<RefusingLauncher>();
    ProviderContainer container({ externalUrlLauncherProvider.overrideWithValue(
        std::shared_ptr<ExternalUrlLauncher>(launcher)) });
    // Declared after the container and therefore destroyed before it. The page is a child of this
    // window, so it goes while the container its state was built with still exists.
    QWidget window;
    window.resize(440, 844);
    auto *terms = new MembershipLegalDocumentPage(
        std::make_unique<MembershipLegalDocumentState>(container, MembershipPurchaseLegalType::terms), &window);
    terms->resize(window.size());
    window.show();
    EXPECT_EQ(terms->appBar()->title(), QStringLiteral("会员服务协议"));
    runUntil([&] { return terms->documentView() != nullptr; });
    ASSERT_NE(terms->eulaButton(), nullptr);
    EXPECT_EQ(terms->eulaButton()->text(), QStringLiteral("Apple 标准使用条款（EULA）"));
    // Saves a picture only if the variable names a folder; ordinary runs skip this.
    if (!qEnvironmentVariableIsEmpty("MAROVANE_SHOTS_DIR"))
        window.grab().save(QDir(qEnvironmentVariable("MAROVANE_SHOTS_DIR")).filePath(QStringLiteral("membership-terms.png")));

    terms->eulaButton()->click();
    // The launcher is called during the click itself, whereas the dialog may need the event loop,
    // hence the wait below.
    EXPECT_EQ(launcher->launches, 1);
    runUntil([&] { return terms->linkFailureDialog() != nullptr; });

    // No events run between building this page and checking it, so its document has to come from
    // what the first page already loaded.
    const MembershipLegalDocumentPage privacy(
        std::make_unique<MembershipLegalDocumentState>(container, MembershipPurchaseLegalType::privacy));
    EXPECT_EQ(privacy.appBar()->title(), QStringLiteral("隐私政策"));
    EXPECT_EQ(privacy.eulaButton(), nullptr);
    EXPECT_NE(privacy.documentView(), nullptr) << "the documents are held for the process";
}

TEST(MembershipLegalDocumentPageTest, AFailedReadOffersToReadAgain)
{
    // Shared, because the provider's function runs again on each reload and the count must carry
    // over from one run to the next.
    auto reads = std::make_shared<int>(0);
    ProviderContainer container({ membershipPurchaseLegalDocumentsProvider.overrideWith([reads](Ref ref) {
        // Read again on the documents' stale change, as the real provider is.
        StaleChange::reloadOn(ref, kMembershipLegalDocumentsKind);
        // The first read finds no manifest; the next one reads the shipped documents.
        return MembershipPurchaseLegalDocuments::load(++*reads == 1
                ? MembershipPurchaseLegalDocuments::AssetReader([](const QString &) { return std::nullopt; })
                : MembershipPurchaseLegalDocuments::AssetReader {});
    }) });
    MembershipLegalDocumentPage page(
        std::make_unique<MembershipLegalDocumentState>(container, MembershipPurchaseLegalType::privacy));
    runUntil([&] { return page.retryButton() != nullptr; });
    EXPECT_EQ(page.noticeText(), QStringLiteral("协议暂时无法读取，请重试"));
    // Retry has to go through the documents' stale change: that makes the provider run a second
    // time, now with the default reader.
    page.retryButton()->click();
    runUntil([&] { return page.documentView() != nullptr; });
    EXPECT_EQ(*reads, 2);
}

TEST(MembershipLegalDocumentPageTest, AShippedDocumentWhoseDigestDiffersIsNeverShown)
{
    // The shipped manifest, with the terms' bytes changed after it was written.
    const MembershipPurchaseLegalDocuments::AssetReader altered = [](const QString &path) -> std::optional<QByteArray> {
        // Only files with terms in their path get the extra bytes. The others pass through as
        // shipped, and a missing file stays missing.
        std::optional<QByteArray> bytes = LegalAssetBundle::read(path);
        if (bytes && path.contains(QStringLiteral("terms")))
            bytes->append("<p>added later</p>");
        return bytes;
    };
    // The direct call pins down the error itself. ADD_FAILURE catches the case where nothing is
    // thrown, and an exception of another type would escape the handler and fail the test.
    try {
        (void)MembershipPurchaseLegalDocuments::verify(altered);
        ADD_FAILURE() << "a changed document verified";
    } catch (const ClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Purchase legal integrity failure"));
    }
    // The same altered reader now goes in through the provider, to check what a user sees when
    // verification fails.
    ProviderContainer container({ membershipPurchaseLegalDocumentsProvider.overrideWith(
        [altered](Ref) { return MembershipPurchaseLegalDocuments::load(altered); }) });
    // The privacy policy's own bytes are unchanged, yet its page must fail as well, because the
    // documents are verified as a set.
    for (const MembershipPurchaseLegalType type : { MembershipPurchaseLegalType::terms, MembershipPurchaseLegalType::privacy }) {
        SCOPED_TRACE(int(type));
        MembershipLegalDocumentPage page(std::make_unique<MembershipLegalDocumentState>(container, type));
        runUntil([&] { return page.retryButton() != nullptr; });
        EXPECT_EQ(page.noticeText(), QStringLiteral("协议暂时无法读取，请重试"));
        EXPECT_EQ(page.documentView(), nullptr) << "neither document is shown when one fails";
    }
}

TEST(MembershipLegalDocumentPageTest, ALinkThatCannotOpenSaysWhatToDoInstead)
{
    auto launcher = std::make_shared<RefusingLauncher>();
    ProviderContainer container({ externalUrlLauncherProvider.overrideWithValue(
        std::shared_ptr<ExternalUrlLauncher>(launcher)) });
    QWidget window;
    window.resize(440, 844);
    window.show();
    // Passed to the coroutine by reference, like the container, so both must outlive it. The final
    // wait makes sure that the coroutine has finished before this scope ends.
    bool closed = false;
    // The coroutine keeps its arguments in its frame; a capturing closure would die with the full expression.
    fireAndForget([](QWidget *anchor, ProviderContainer &providers, bool &done) -> QCoro::Task<void> {
        co_await openMembershipLegalLink(anchor, providers, MembershipLegalLink::cancelSubscription);
        done = true;
    }(&window, container, closed));
    // Holds without running the event loop, so the launch is tried before the coroutine first
    // suspends.
    EXPECT_EQ(launcher->launches, 1);
    NuvoAlertDialog *dialog = nullptr;
    runUntil([&] {
        dialog = window.findChild<NuvoAlertDialog *>(QStringLiteral("membership-legal-link-failure"));
        return dialog && dialog->isVisible();
    });
    // Label texts are reduced to plain text before comparing, so the check covers the wording and
    // not its markup. On a mismatch the joined list shows what the dialog held.
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(QTextDocumentFragment::fromHtml(label->text()).toPlainText()); // the message has its own markup
    EXPECT_TRUE(texts.contains(QStringLiteral("链接暂时无法打开"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("请稍后重试，或按照订阅页的手动路径操作。打开说明不代表已经取消订阅。")));
    // The helper's task stays unfinished while the dialog is open, so code awaiting it continues
    // only after the user has dismissed the message.
    EXPECT_FALSE(closed);
    // Found by its caption; it stays null if no button carries that text, and the assertion then
    // stops the test before the click.
    QAbstractButton *understood = nullptr;
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->text() == QStringLiteral("我知道了"))
            understood = button;
    }
    ASSERT_NE(understood, nullptr);
    understood->click();
    runUntil([&] { return closed; });
}

} // namespace
