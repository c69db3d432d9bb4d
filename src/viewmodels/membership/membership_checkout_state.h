#pragma once

#include "api/membership/membership_money.h"
#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_order.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/membership/membership_checkout_context.h"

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
class MembershipCheckoutPayment;
class MembershipCheckoutPreflight;
class MembershipDisplayCatalogStore;
class MembershipPurchaseLegalDocuments;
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

    friend bool operator==(
        const MembershipCheckoutWebAgreementSignature &, const MembershipCheckoutWebAgreementSignature &)
        = default;
};

// What the checkout screen shows, published after every change of the controller, its purchase engine, the
// display catalog store, the account label, the legal documents or a payment run.
struct MembershipCheckoutView final {
    bool isIos = false;
    bool isWeb = false;
    // The row "订阅管理与说明" shows: the controller offers the App Store's service entries.
    bool showsServiceEntries = false;
    bool pageRefreshing = false;
    QString title;
    QString accountTitle;
    MembershipCheckoutFeedback controllerFeedback;
    MembershipCheckoutFeedback catalogFeedback;
    QList<MembershipCheckoutCycleCard> cycleCards;
    // The original order the notice "原购买确认内容" shows, and its payment window line.
    std::optional<MembershipPurchaseOrder> originalOrder;
    QString originalWindowLine;
    // The display price does not yet agree with the original order.
    bool showsOriginalMismatch = false;
    // The quote the fact "本次购买报价" shows, and whether it disagrees with the display.
    std::optional<PurchaseQuote> shownQuote;
    bool showsQuoteMismatch = false;
    std::optional<QString> unavailableLine;
    QString footerLine;
    // The order of the row "核对已有原订单", when there is one.
    std::optional<QString> reviewOrderId;
    QString helpLocation;
    // The agreement box (iOS and the web).
    bool showsAgreement = false;
    bool agreementChecked = false;
    bool agreementEnabled = false;
    // The main button (iOS): whether it runs something now, and its label.
    bool mainActionEnabled = false;
    QString mainLabel;
    bool working = false;
    QString workingLabel;
    bool dialogOpen = false;
    bool requiresRecovery = false;
    bool existingOrderMode = false;
    std::optional<QString> termsReason;
    bool canCheckPurchase = false;
    // What the agreement on the web is given for now: none off the web and until the legal documents loaded.
    std::optional<MembershipCheckoutWebAgreementSignature> webAgreementSignature;
};

// The state of the checkout screen on "/membership/purchase" over the session's purchase controller and display
// catalog store: the route's cycle, applied once per controller after its first completed refresh and never over
// a card the user chose; the page refresh; the catalog listener; and everything the screen shows, computed from
// the controller, its purchase engine and the store. Off iOS the screen is display-only: cycles, prices, the
// original order and help, and no purchase control. On the web it shows the agreement box and "确认购买", which only
// points to the iOS app: the agreement holds only while everything it was given for is unchanged. The payment runs
// are MembershipCheckoutPayment's; both share the screen's MembershipCheckoutContext.
class MembershipCheckoutState final : public ScreenStateHolder<MembershipCheckoutView> {
    Q_OBJECT

public:
    using DialogPresenter = MembershipCheckoutContext::DialogPresenter;

    // cycle: the route's query "cycle" ("month", "quarter", "year" or a plan code; anything else presets nothing).
    MembershipCheckoutState(std::optional<QString> cycle, ScreenAction::IdentityReader identity);
    ~MembershipCheckoutState() override;

    // The session's controller and store; a new one replaces the one followed.
    void setController(std::shared_ptr<MembershipPurchaseController> controller);
    void setStore(std::shared_ptr<MembershipDisplayCatalogStore> store);
    // Whether the screen still is the visible route and the controller the session's (checked after each wait).
    void setOwnsVisibleRoute(std::function<bool()> owns) { m_context.ownsVisibleRouteTest = std::move(owns); }
    void setAccountLabel(std::optional<QString> label);
    // The membership legal documents as the app verified them (their revisions bind an agreement on the web).
    void setLegalDocuments(const AsyncValue<MembershipPurchaseLegalDocuments> &documents);
    // How the screen asks: shows one payment dialog and answers "primary", "secondary" or none (dismissed).
    void setDialogPresenter(DialogPresenter presenter) { m_context.presentDialog = std::move(presenter); }
    // A guarded push of a location.
    void setOpener(std::function<void(const QString &location)> open) { m_context.open = std::move(open); }
    void setPreflight(std::shared_ptr<const MembershipCheckoutPreflight> preflight)
    {
        m_context.preflight = std::move(preflight);
    }

    [[nodiscard]] const std::shared_ptr<MembershipPurchaseController> &controller() const
    {
        return m_context.controller;
    }
    [[nodiscard]] const std::shared_ptr<MembershipDisplayCatalogStore> &store() const { return m_context.store; }

    // Actions.
    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshPrices();
    // A card tap: the card's plan becomes the controller's selected plan.
    void choosePlan(const QString &code);
    // The agreement box (iOS and the web): on iOS the controller's agreement flag, on the web the screen's own,
    // taken only while the screen owns its route and the agreement's signature is current.
    void setAgreements(bool accepted);
    // "确认购买" on the web: points to the iOS app when the agreement is current, else asks to read the terms
    // first. Never starts a purchase.
    QCoro::Task<void> confirmOnWeb();
    // The main button (iOS).
    QCoro::Task<void> runMainAction();
    // One payment, the existing order's dialog and its check, the retry of the quote mismatch: the payment's.
    QCoro::Task<void> pay(bool continuing);
    QCoro::Task<bool> showExistingOrder();
    QCoro::Task<void> checkPurchase();
    QCoro::Task<void> checkExistingOrder();

    // The plan code of a route cycle, or none.
    [[nodiscard]] static std::optional<QString> planCodeForCycle(const std::optional<QString> &cycle);
    // mm:ss of the whole seconds, clamped to 0 to 15 minutes.
    [[nodiscard]] static QString remainingLabel(std::chrono::milliseconds remaining);

protected:
    void showActionError(const QString &message) override;

private:
    // Withdraws the agreement on the web when what it was given for changed, then publishes.
    void changed();
    void storeChanged();
    [[nodiscard]] MembershipCheckoutView shown() const;
    [[nodiscard]] std::optional<MembershipCheckoutWebAgreementSignature> webAgreementSignature() const;
    void gateWebAgreement();
    [[nodiscard]] std::optional<QString> entryReason() const;
    [[nodiscard]] bool agreementChecked() const;
    [[nodiscard]] bool agreementEnabled() const;
    [[nodiscard]] bool mainActionEnabled() const;
    [[nodiscard]] QString mainLabel() const;
    [[nodiscard]] std::optional<QString> termsReason() const;
    [[nodiscard]] MembershipCheckoutFeedback controllerFeedback() const;
    [[nodiscard]] MembershipCheckoutFeedback catalogFeedback() const;
    [[nodiscard]] QList<MembershipCheckoutCycleCard> cycleCards() const;
    [[nodiscard]] const MembershipPurchaseOrder *originalOrder() const;
    [[nodiscard]] QString originalWindowLine() const;
    [[nodiscard]] const PurchaseQuote *shownQuote() const;
    [[nodiscard]] std::optional<QString> unavailableLine() const;
    [[nodiscard]] QString helpLocation() const;

    std::optional<QString> m_cycle;
    MembershipCheckoutContext m_context;
    std::unique_ptr<MembershipCheckoutPayment> m_payment;
    std::optional<QString> m_accountLabel;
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
