#pragma once

#include "components/membership/membership_purchase_scaffold.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class MembershipCheckoutState;
class MembershipNavigationRow;
class MembershipReadLifecycle;
class PageNavigation;
class QCheckBox;
class QPushButton;
class QVBoxLayout;

// "/membership/purchase": the membership cycles with their display prices, the original order and help. On this
// desktop it is display-only ("会员周期与说明"): choosing a card only changes the selected plan, and the page has
// no agreement box and no purchase button. On the web it adds the agreement box and "确认购买", which points to
// the iOS app. Everything it shows comes from its state holder.
class MembershipCheckoutPage final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipCheckoutPage(std::shared_ptr<MembershipCheckoutState> state, QWidget *parent = nullptr);
    ~MembershipCheckoutPage() override;

    // The router's navigation, which the page goes back and pushes locations through (guarded), and showing the
    // terms or the privacy document.
    void setNavigation(PageNavigation *navigation, std::function<void(bool terms)> openLegal);
    // A new controller: a fresh read lifecycle keyed by it.
    void followController();

    [[nodiscard]] MembershipCheckoutState &state() const { return *m_state; }
    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }
    // The cycle cards, month first.
    [[nodiscard]] QList<QPushButton *> cycleCards() const { return m_cards; }
    [[nodiscard]] QList<MembershipNavigationRow *> rows() const { return m_rows; }
    // iOS and the web: the agreement box; iOS: the main button; the web: "确认购买". Null elsewhere.
    [[nodiscard]] QCheckBox *agreementBox() const { return m_agreement; }
    [[nodiscard]] QPushButton *mainButton() const { return m_main; }
    [[nodiscard]] QPushButton *webConfirmButton() const { return m_webConfirm; }

private:
    void render();
    QWidget *buildCards();
    void addAppleNotices();
    void addAgreementBox();
    void addMainButton();
    void addWebConfirmButton();
    void addRow(const QString &title, const std::optional<QString> &subtitle, const QString &location);

    std::shared_ptr<MembershipCheckoutState> m_state;
    QPointer<PageNavigation> m_navigation;
    std::function<void(bool terms)> m_openLegal;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    MembershipReadLifecycle *m_lifecycle = nullptr;
    const void *m_lifecycleController = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QList<QPushButton *> m_cards;
    QList<MembershipNavigationRow *> m_rows;
    QCheckBox *m_agreement = nullptr;
    QPushButton *m_main = nullptr;
    QPushButton *m_webConfirm = nullptr;
};
