// The checkout on the web: its agreement holds only for what the screen showed when it was given, and "确认购买"
// only points to the iOS app.

#include "membership_purchase_controller_fixture.h"

#include "providers/async_value.h"
#include "services/legal/membership_purchase_legal_documents.h"
#include "services/payment/purchase_coordinator.h"
#include "viewmodels/membership/membership_checkout_dialogs.h"
#include "viewmodels/membership/membership_checkout_state.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <QCryptographicHash>
#include <QHash>

#include <gtest/gtest.h>

namespace {

using namespace purchasecontrollertest;

const QString kWebIosTitle = QStringLiteral("请使用 iOS App 购买");
const QString kWebReadFirstTitle = QStringLiteral("请先阅读协议");

// The membership terms and privacy policy at these revisions, verified as the app verifies its own.
MembershipPurchaseLegalDocuments webCheckoutLegal(const char *terms, const char *privacy = "p-2")
{
    const QString termsAsset = QStringLiteral("assets/legal/membership/web-terms.html");
    const QString privacyAsset = QStringLiteral("assets/legal/membership/web-privacy.html");
    // The contents are the same for every revision asked for; the revisions stand in the manifest
    // alone. A test can therefore change a revision without changing the document.
    QHash<QString, QByteArray> files { { termsAsset, QByteArray("<p>会员服务协议</p>") },
        { privacyAsset, QByteArray("<p>会员隐私政策</p>") } };
    // Hashes the very bytes the loader will return, so the manifest's digest matches and verify()
    // can accept the documents.
    const auto digest = [&files](const QString &asset) {
        return QCryptographicHash::hash(files.value(asset), QCryptographicHash::Sha256).toHex().toStdString();
    };
    const Json manifest { { "schema_version", 1 },
        { "documents",
            Json::array({ Json { { "type", "terms" }, { "revision", terms }, { "asset", termsAsset.toStdString() },
                              { "sha256", digest(termsAsset) } },
                Json { { "type", "privacy" }, { "revision", privacy }, { "asset", privacyAsset.toStdString() },
                    { "sha256", digest(privacyAsset) } } }) } };
    // Added after the manifest has been built, since the manifest needs the digests of the other
    // two files first.
    files.insert(MembershipPurchaseLegalDocuments::kManifestAsset, QByteArray::fromStdString(manifest.dump()));
    // The loader owns a copy of the files and returns std::nullopt for a path it does not know.
    return MembershipPurchaseLegalDocuments::verify([files](const QString &path) -> std::optional<QByteArray> {
        return files.contains(path) ? std::optional(files.value(path)) : std::nullopt;
    });
}

using WebLegal = AsyncValue<MembershipPurchaseLegalDocuments>;

// A web checkout over a display catalog the test may change, with its legal documents loaded.
struct WebCheckoutFixture : PurchaseControllerFixture {
    // Revision and price are read by the display store's loader on each load, so a test changes
    // them and then calls refresh() to make the checkout see it.
    QString displayRevision = QStringLiteral("cat-1");
    qint64 monthMinorUnits = 1800;
    // Asked through a callback each time, so flipping it hides or shows the checkout's route
    // without telling the checkout.
    bool ownsRoute = true;
    QList<MembershipCheckoutDialog> dialogs;
    std::shared_ptr<MembershipDisplayCatalogStore> display;
    std::shared_ptr<MembershipCheckoutState> checkout;

    // Builds a controller, a loaded display catalog and verified documents, but gives no
    // agreement. The platform is a parameter so that the display-only checkout can be tested over
    // the same setup.
    void buildWebCheckout(MembershipPlatform platform = MembershipPlatform::web)
    {
        build(true, platform);
        run(controller->initializeOriginal());
        run(controller->reads().refresh());
        display = std::make_shared<MembershipDisplayCatalogStore>(
            [this]() -> QCoro::Task<MembershipDisplayCatalog> {
                co_return MembershipDisplayCatalog { displayRevision,
                    { { QStringLiteral("membership_month"), MembershipMoney::make(monthMinorUnits, QStringLiteral("CNY")) },
                        { QStringLiteral("membership_quarter"), MembershipMoney::make(4800, QStringLiteral("CNY")) } } };
            },
            [] { return true; });
        run(display->refresh());
        // The identity comes from liveScope at the moment of the call, which lets a test change
        // the account without any announcement reaching the checkout.
        checkout = std::make_shared<MembershipCheckoutState>(std::nullopt, [this] { return liveScope.identity; });
        checkout->setController(controller);
        checkout->setStore(display);
        checkout->setLegalDocuments(WebLegal::data(webCheckoutLegal("t-3")));
        checkout->setOwnsVisibleRoute([this] { return ownsRoute; });
        // Answers with "primary", as if the main button had been pressed. The tests thereby also
        // cover what follows that press.
        checkout->setDialogPresenter([this](MembershipCheckoutDialog dialog) -> QCoro::Task<std::optional<QString>> {
            dialogs.append(std::move(dialog));
            co_return QStringLiteral("primary");
        });
    }

    // The titles of the dialogs "确认购买" shows now.
    QStringList confirm()
    {
        // Cleared first, so the result holds the titles of this press and not those of earlier
        // ones. An empty list means that nothing was shown.
        dialogs.clear();
        run(checkout->confirmOnWeb());
        QStringList titles;
        for (const MembershipCheckoutDialog &dialog : dialogs)
            titles.append(dialog.title);
        return titles;
    }

    // Counts requests of any method other than GET, which is wider than purchases: a quote or an
    // intent sent by POST would be included.
    [[nodiscard]] int purchaseWrites() const
    {
        int writes = 0;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.method != QStringLiteral("GET"))
                ++writes;
        }
        return writes;
    }
};

TEST_F(WebCheckoutFixture, SwitchingPlanAfterAgreeingAsksToReadTheTermsAgain)
{
    buildWebCheckout();
    ASSERT_TRUE(checkout->state().showsAgreement);
    ASSERT_TRUE(checkout->state().agreementEnabled);
    // Without an agreement the press leads to the reminder to read first, and the iOS notice is
    // not shown along with it.
    EXPECT_EQ(confirm(), QStringList { kWebReadFirstTitle });
    EXPECT_EQ(dialogs[0].text, QStringLiteral("请先阅读并勾选同意会员协议、购买说明与隐私政策，再继续。"));
    EXPECT_EQ(dialogs[0].primaryLabel, QStringLiteral("我知道了"));
    EXPECT_FALSE(dialogs[0].secondaryLabel);

    checkout->setAgreements(true);
    EXPECT_TRUE(checkout->state().agreementChecked);
    EXPECT_EQ(confirm(), QStringList { kWebIosTitle });
    EXPECT_EQ(dialogs[0].text,
        QStringLiteral("当前浏览器可查看会员周期、价格和协议。实际购买请前往原生 iOS App，并在 App 内核对价格及协议后确认支付。"));
    EXPECT_TRUE(checkout->state().agreementChecked) << "confirming keeps the agreement";

    // The quarter plan has its own price in the display catalog, so the agreement given for the
    // earlier plan no longer describes the screen.
    checkout->choosePlan(QStringLiteral("membership_quarter"));
    EXPECT_FALSE(checkout->state().agreementChecked) << "the box is cleared with the plan";
    EXPECT_EQ(confirm(), QStringList { kWebReadFirstTitle });

    // Given and taken back without a press in between, to show that a cleared box also counts at
    // the next confirmation.
    checkout->setAgreements(true);
    checkout->setAgreements(false);
    EXPECT_FALSE(checkout->state().agreementChecked) << "withdrawing is taken too";
    EXPECT_EQ(confirm(), QStringList { kWebReadFirstTitle });
    EXPECT_EQ(purchaseWrites(), 0) << "the web never starts a purchase";
}

// Each change of what the agreement was given for withdraws it; a read that changes none of it keeps it.
TEST_F(WebCheckoutFixture, AChangeOfWhatWasAgreedWithdrawsTheAgreement)
{
    // withdraws says whether the change has to clear the box; false marks the rows where the same
    // content is merely read again.
    struct Case {
        const char *name;
        std::function<void(WebCheckoutFixture &)> change;
        bool withdraws;
    };
    // The two rows that keep the agreement show that it is tied to content: reloading an equal
    // catalog or newly verified documents with equal revisions must not clear it. The other rows
    // each alter one thing. The year plan has no entry in this fixture's display catalog, and
    // choosing it is expected to withdraw the agreement all the same.
    const QList<Case> cases {
        { "the same prices read again", [](WebCheckoutFixture &f) { f.run(f.display->refresh()); }, false },
        { "the same legal documents loaded again",
            [](WebCheckoutFixture &f) { f.checkout->setLegalDocuments(WebLegal::data(webCheckoutLegal("t-3"))); }, false },
        { "another plan", [](WebCheckoutFixture &f) { f.checkout->choosePlan(QStringLiteral("membership_year")); }, true },
        { "another display price",
            [](WebCheckoutFixture &f) {
                f.monthMinorUnits = 1900;
                // The new price is not seen until this refresh. The revision is left alone, so the
                // price is what differs.
                f.run(f.display->refresh());
            },
            true },
        { "another catalog revision at the same price",
            [](WebCheckoutFixture &f) {
                f.displayRevision = QStringLiteral("cat-2");
                f.run(f.display->refresh());
            },
            true },
        { "another terms revision",
            [](WebCheckoutFixture &f) { f.checkout->setLegalDocuments(WebLegal::data(webCheckoutLegal("t-4"))); }, true },
        { "another privacy revision",
            [](WebCheckoutFixture &f) { f.checkout->setLegalDocuments(WebLegal::data(webCheckoutLegal("t-3", "p-3"))); },
            true },
        { "another coordinator epoch",
            [](WebCheckoutFixture &f) {
                // An access denial hides the session's private purchase state behind a new epoch.
                const qint64 epoch = f.controller->coordinator().state().privateEpoch;
                // The failure is set for a single refresh and reset right after, so later reads in
                // this row are not denied.
                f.membershipFailure = controllerFailure(403);
                f.run(f.controller->reads().refresh());
                f.membershipFailure.reset();
                // Makes sure the epoch really moved; otherwise the row would not be testing what
                // its name says.
                EXPECT_NE(f.controller->coordinator().state().privateEpoch, epoch);
            },
            true },
        { "another controller",
            [](WebCheckoutFixture &f) {
                // Kept because build() replaces controller and store. The checkout is switched to
                // the new controller first and the old pair disposed afterwards, so it does not
                // refer to a disposed controller.
                const std::shared_ptr<MembershipPurchaseController> previous = f.controller;
                const std::shared_ptr<CurrentUserMembershipStore> previousStore = f.store;
                f.build(true, MembershipPlatform::web);
                f.checkout->setController(f.controller);
                previous->dispose();
                previousStore->dispose();
            },
            true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row builds a new checkout on the same fixture object, but displayRevision and
        // monthMinorUnits keep what earlier rows left, for instance 1900. That does no harm as the
        // agreement is given after loading, yet a new row has to pick a value that differs from
        // the one left behind.
        buildWebCheckout();
        checkout->setAgreements(true);
        ASSERT_TRUE(checkout->state().agreementChecked);
        c.change(*this);
        EXPECT_EQ(checkout->state().agreementChecked, !c.withdraws);
        // The press has to agree with the box: a withdrawn agreement leads to the reminder, a kept
        // one to the iOS notice.
        EXPECT_EQ(confirm(), QStringList { c.withdraws ? kWebReadFirstTitle : kWebIosTitle });
        // What is shown now can be agreed to.
        checkout->setAgreements(true);
        EXPECT_EQ(confirm(), QStringList { kWebIosTitle });
        // Disposes the pair this row ends with, before the next row's build replaces it; in the
        // last row that is the pair the change created.
        controller->dispose();
        store->dispose();
    }
}

// The account changing under the screen before anything announced it: the confirmation compares what was agreed
// with what holds now.
TEST_F(WebCheckoutFixture, AnAccountChangedUnannouncedIsNotConfirmed)
{
    buildWebCheckout();
    checkout->setAgreements(true);
    // Only the value behind the callback changes; the checkout is not told, so its screen still
    // stands for the previous account.
    liveScope.identity = SessionIdentity { 2, QStringLiteral("u2") };
    EXPECT_EQ(confirm(), QStringList { kWebReadFirstTitle });
    // The confirmation above left the screen stale, so this attempt is refused. It also brings the
    // state up to date, which is why the same call succeeds right after.
    checkout->setAgreements(true);
    EXPECT_FALSE(checkout->state().agreementChecked) << "an agreement given over a stale screen is refused and withdrawn";
    checkout->setAgreements(true);
    EXPECT_EQ(confirm(), QStringList { kWebIosTitle });
}

// Until the legal documents loaded without error there is nothing to agree to.
TEST_F(WebCheckoutFixture, TheBoxWaitsForTheLegalDocuments)
{
    struct Case {
        const char *name;
        WebLegal documents;
    };
    // The reloading row still carries the earlier documents as its previous value. Those must not
    // keep the agreement alive, even though their revisions are the same.
    const QList<Case> cases {
        { "loading", WebLegal::loading() },
        { "failed", WebLegal::error(std::make_exception_ptr(std::runtime_error("Purchase legal integrity failure"))) },
        { "reloading", WebLegal::loading(WebLegal::data(webCheckoutLegal("t-3"))) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        buildWebCheckout();
        // Agreed while the documents are loaded, so the checks below show an agreement being
        // withdrawn and not just one that was never given.
        checkout->setAgreements(true);
        checkout->setLegalDocuments(c.documents);
        EXPECT_FALSE(checkout->state().agreementEnabled);
        EXPECT_FALSE(checkout->state().agreementChecked) << "an agreement given before is withdrawn";
        EXPECT_FALSE(checkout->state().webAgreementSignature);
        // Agreeing with the box disabled must have no effect, even when the call bypasses the
        // screen.
        checkout->setAgreements(true);
        EXPECT_FALSE(checkout->state().agreementChecked);
        EXPECT_EQ(confirm(), QStringList { kWebReadFirstTitle });

        // The same revisions come back, but the earlier agreement does not return with them: it
        // has to be given again before the press leads to the iOS notice.
        checkout->setLegalDocuments(WebLegal::data(webCheckoutLegal("t-3")));
        EXPECT_TRUE(checkout->state().agreementEnabled);
        checkout->setAgreements(true);
        EXPECT_EQ(confirm(), QStringList { kWebIosTitle });
        controller->dispose();
        store->dispose();
    }
}

TEST_F(WebCheckoutFixture, NothingIsTakenOrShownWhileAnotherRouteIsVisible)
{
    buildWebCheckout();
    ownsRoute = false;
    checkout->setAgreements(true);
    EXPECT_FALSE(checkout->state().agreementChecked);
    // With the route visible this press would show the reminder to read first, so an empty list
    // means the dialog was held back.
    EXPECT_TRUE(confirm().isEmpty());

    ownsRoute = true;
    checkout->setAgreements(true);
    // Hidden after a valid agreement, to cover the other dialog: the iOS notice must not appear
    // over another route either.
    ownsRoute = false;
    EXPECT_TRUE(confirm().isEmpty());
    checkout->setAgreements(false);
    EXPECT_TRUE(checkout->state().agreementChecked) << "withdrawing needs the route as well";
}

TEST_F(WebCheckoutFixture, TheDisplayOnlyCheckoutHasNoAgreement)
{
    // Catalog, documents and route are set up exactly as on the web, so the platform is what
    // removes the agreement.
    buildWebCheckout(MembershipPlatform::windows);
    EXPECT_FALSE(checkout->state().showsAgreement);
    EXPECT_FALSE(checkout->state().agreementEnabled);
    EXPECT_FALSE(checkout->state().webAgreementSignature);
    checkout->setAgreements(true);
    EXPECT_FALSE(checkout->state().agreementChecked);
    // Not even the reminder to read first is shown, since this checkout has no box that could be
    // ticked.
    EXPECT_TRUE(confirm().isEmpty());
}

} // namespace
