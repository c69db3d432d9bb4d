#pragma once

#include "api/membership/membership_money.h"
#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_order.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

template<class T> class AsyncValue;
class MembershipCheckoutPreflight;
class MembershipDisplayCatalogStore;
class MembershipPurchaseLegalDocuments;
struct MembershipCheckoutConfirmation;
struct MembershipCheckoutDialog;
class MembershipPurchaseController;

// One cycle card of the checkout: its plan code, label, display price and whether it is the selected plan and may
// be chosen.
struct MembershipCheckoutCycleCard final {
    QString code;
    QString label;
    std::optional<MembershipMoney> price; // none: no display price
    bool selected = false;
    bool enabled = false;

    friend bool operator==(const MembershipCheckoutCycleCard &, const MembershipCheckoutCycleCard &) = default;
};

// A read feedback line of the checkout: loading, the message (none for no message) and whether it offers a retry.
struct MembershipCheckoutFeedback final {
    bool loading = false;
    std::optional<QString> message;
    bool retry = false;

    [[nodiscard]] bool isEmpty() const { return !loading && !message; }
    friend bool operator==(const MembershipCheckoutFeedback &, const MembershipCheckoutFeedback &) = default;
};

// The catalog revision, plan code and display price a price signature compares by value.
struct MembershipCheckoutPriceSignature final {
    QString catalogRevision;
    QString planCode;
    std::optional<qint64> minorUnits;
    std::optional<QString> currency;

    friend bool operator==(const MembershipCheckoutPriceSignature &, const MembershipCheckoutPriceSignature &) = default;
};

// What an agreement on the web was given for: the controller followed, its coordinator's epoch, the account, the
// selected plan with its display price, and the revisions of the membership terms and privacy policy. A change of
// any of them withdraws the agreement.
struct MembershipCheckoutWebAgreementSignature final {
    quint64 controller = 0; // which controller the screen followed: a counter, as addresses are reused
    qint64 epoch = 0;
    SessionIdentity identity;
    QString planCode;
    std::optional<MembershipCheckoutPriceSignature> price;
    QString termsRevision;
    QString privacyRevision;

    friend bool operator==(const MembershipCheckoutWebAgreementSignature &, const MembershipCheckoutWebAgreementSignature &)
        = default;
};

// The state of the checkout screen on "/membership/purchase" over the session's purchase controller and display
// catalog store: the route's cycle, applied once per controller after its first completed refresh and never over
// a card the user chose; the page refresh; the catalog listener; and everything the screen shows, computed from
// the controller, its coordinator and the store. Off iOS the screen is display-only: cycles, prices, the original
// order and help, and no purchase control. On the web it shows the agreement box and "确认购买", which only points
// to the iOS app: the agreement holds only while everything it was given for is unchanged. Its state is a counter raised on every change the screen must see.
class MembershipCheckoutPageState final : public ScreenStateHolder<quint64> {
    Q_OBJECT

public:
    // cycle: the route's query "cycle" ("month", "quarter", "year" or a plan code; anything else presets nothing).
    MembershipCheckoutPageState(std::optional<QString> cycle, ScreenAction::IdentityReader identity);
    ~MembershipCheckoutPageState() override;

    // The session's controller and store; a new one replaces the one followed.
    void setController(std::shared_ptr<MembershipPurchaseController> controller);
    void setStore(std::shared_ptr<MembershipDisplayCatalogStore> store);
    // Whether the screen still is the visible route and the controller the session's (checked after each wait).
    void setOwnsVisibleRoute(std::function<bool()> owns) { m_ownsVisibleRoute = std::move(owns); }
    void setAccountLabel(std::optional<QString> label);
    // The membership legal documents as the app verified them (their revisions bind an agreement on the web).
    void setLegalDocuments(const AsyncValue<MembershipPurchaseLegalDocuments> &documents);

    // How the screen asks: shows one payment dialog and answers "primary", "secondary" or none (dismissed).
    using DialogPresenter = std::function<QCoro::Task<std::optional<QString>>(MembershipCheckoutDialog dialog)>;
    void setDialogPresenter(DialogPresenter presenter) { m_presentDialog = std::move(presenter); }
    // A guarded push of a location.
    void setOpener(std::function<void(const QString &location)> open) { m_open = std::move(open); }
    void setPreflight(std::shared_ptr<const MembershipCheckoutPreflight> preflight) { m_preflight = std::move(preflight); }

    [[nodiscard]] const std::shared_ptr<MembershipPurchaseController> &controller() const { return m_controller; }
    [[nodiscard]] const std::shared_ptr<MembershipDisplayCatalogStore> &store() const { return m_store; }

    // Actions.
    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshPrices();
    // A card tap: the card's plan becomes the controller's selected plan.
    void choosePlan(const QString &code);
    // The agreement box (iOS and the web): on iOS the controller's agreement flag, on the web the screen's own,
    // taken only while the screen owns its route and the agreement's signature is current.
    void setAgreements(bool accepted);
    [[nodiscard]] bool showsAgreement() const { return isIos() || isWeb(); }
    [[nodiscard]] bool agreementChecked() const;
    [[nodiscard]] bool agreementEnabled() const;
    // "确认购买" on the web: points to the iOS app when the agreement is current, else asks to read the terms
    // first. Never starts a purchase.
    QCoro::Task<void> confirmOnWeb();
    // What the agreement on the web is given for now: none off the web and until the legal documents loaded.
    [[nodiscard]] std::optional<MembershipCheckoutWebAgreementSignature> webAgreementSignature() const;
    // The main button (iOS): what it runs now, if anything, and its label.
    [[nodiscard]] bool mainActionEnabled() const;
    [[nodiscard]] QString mainLabel() const;
    QCoro::Task<void> runMainAction();
    // One payment: a new purchase, or continuing the original order. Does nothing off iOS or while working.
    QCoro::Task<void> pay(bool continuing);
    // The dialog that fits the existing order, and the re-read of the order behind its buttons.
    QCoro::Task<bool> showExistingOrder();
    // The retry of the quote mismatch: prices read again, then the controller's purchase check.
    QCoro::Task<void> checkPurchase();
    [[nodiscard]] bool canCheckPurchase() const;
    QCoro::Task<void> checkExistingOrder();
    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] const QString &workingLabel() const { return m_workingLabel; }
    [[nodiscard]] bool dialogOpen() const { return m_dialogOpen; }
    [[nodiscard]] bool requiresRecovery() const;
    [[nodiscard]] bool existingOrderMode() const;
    [[nodiscard]] std::optional<QString> termsReason() const;

    // What the screen shows.
    [[nodiscard]] bool isIos() const;
    // The row "订阅管理与说明" shows: the controller offers the App Store's service entries.
    [[nodiscard]] bool showsServiceEntries() const;
    [[nodiscard]] bool isWeb() const;
    [[nodiscard]] bool pageRefreshing() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString accountTitle() const;
    [[nodiscard]] MembershipCheckoutFeedback controllerFeedback() const;
    [[nodiscard]] MembershipCheckoutFeedback catalogFeedback() const;
    [[nodiscard]] QList<MembershipCheckoutCycleCard> cycleCards() const;
    // The original order the notice "原购买确认内容" shows, and its payment window line.
    [[nodiscard]] const MembershipPurchaseOrder *originalOrder() const;
    [[nodiscard]] QString originalWindowLine() const;
    // The display price does not yet agree with the original order.
    [[nodiscard]] bool showsOriginalMismatch() const;
    // The quote the fact "本次购买报价" shows, and whether it disagrees with the display.
    [[nodiscard]] const PurchaseQuote *shownQuote() const;
    [[nodiscard]] bool showsQuoteMismatch() const;
    [[nodiscard]] std::optional<QString> unavailableLine() const;
    [[nodiscard]] QString footerLine() const;
    // The order of the row "核对已有原订单", when there is one.
    [[nodiscard]] std::optional<QString> reviewOrderId() const;
    [[nodiscard]] QString helpLocation() const;
    [[nodiscard]] std::optional<MembershipCheckoutPriceSignature> priceSignature(const QString &planCode) const;

    // The plan code of a route cycle, or none.
    [[nodiscard]] static std::optional<QString> planCodeForCycle(const std::optional<QString> &cycle);
    // mm:ss of the whole seconds, clamped to 0 to 15 minutes.
    [[nodiscard]] static QString remainingLabel(std::chrono::milliseconds remaining);
    // The display price of the plan, when the catalog has one.
    [[nodiscard]] std::optional<MembershipMoney> price(const QString &planCode) const;

protected:
    void showActionError(const QString &message) override;

private:
    void changed();
    void storeChanged();
    // Withdraws the agreement on the web when what it was given for changed.
    void gateWebAgreement();
    [[nodiscard]] bool hasPendingRestore() const;
    [[nodiscard]] std::optional<QString> entryReason() const;
    [[nodiscard]] bool displayReadyForPurchase() const;
    [[nodiscard]] bool displayReadyForOriginal() const;
    [[nodiscard]] bool ownsVisibleRoute() const { return !m_ownsVisibleRoute || m_ownsVisibleRoute(); }
    [[nodiscard]] bool frozen() const;
    [[nodiscard]] SessionIdentity identityNow() const;
    // The payment dialog: shows it when the screen owns its route and the text is not blank; runs the chosen
    // button's action only when the session, the epoch and the purchase are unchanged. True when it counts as shown.
    QCoro::Task<bool> showPaymentDialog(MembershipCheckoutDialog dialog);
    QCoro::Task<void> runDialogAction(int action);
    QCoro::Task<void> refreshForCheckout();
    QCoro::Task<void> repurchase();
    void openOriginalProgress();
    void setWorking(bool working, QString label = {});

    std::optional<QString> m_cycle;
    ScreenAction::IdentityReader m_identity;
    std::shared_ptr<MembershipPurchaseController> m_controller;
    std::shared_ptr<MembershipDisplayCatalogStore> m_store;
    std::function<bool()> m_ownsVisibleRoute;
    std::optional<QString> m_accountLabel;
    const MembershipPurchaseController *m_planApplied = nullptr;
    const MembershipPurchaseController *m_refreshingController = nullptr;
    bool m_purchaseChecked = false;
    bool m_working = false;
    bool m_dialogOpen = false;
    QString m_workingLabel = QStringLiteral("正在核对购买信息");
    // What the screen keeps showing while a payment runs.
    struct Snapshot {
        qint64 epoch = 0;
        SessionIdentity identity;
        const MembershipPurchaseController *controller = nullptr;
        std::optional<MembershipPurchaseOrder> order;
        std::optional<PurchaseQuote> quote;
    };
    std::shared_ptr<Snapshot> m_snapshot;
    DialogPresenter m_presentDialog;
    std::function<void(const QString &)> m_open;
    std::shared_ptr<const MembershipCheckoutPreflight> m_preflight;
    std::optional<MembershipCheckoutPriceSignature> m_lastPriceSignature;
    quint64 m_controllerCount = 0;
    // Revisions of the legal documents ("terms", "privacy"), none unless they loaded without error.
    std::optional<QList<std::pair<QString, QString>>> m_legalVersions;
    std::optional<MembershipCheckoutWebAgreementSignature> m_webSignature;
    bool m_webAgreed = false;
    QMetaObject::Connection m_controllerChanged;
    QMetaObject::Connection m_coordinatorChanged;
    QMetaObject::Connection m_storeChanged;
};
