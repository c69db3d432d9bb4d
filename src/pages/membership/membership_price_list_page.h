#pragma once

#include "components/membership/membership_purchase_scaffold.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class MembershipDisplayCatalogStore;
class MembershipNavigationRow;
class MembershipReadFeedback;
class MembershipReadLifecycle;
class PageNavigation;
class QVBoxLayout;

// "会员价目表": the display price of each membership cycle from the display catalog store, read each time the page
// becomes visible and on refresh, with what the prices do and do not promise. It has no purchase control.
class MembershipPriceListPage final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipPriceListPage(std::shared_ptr<MembershipDisplayCatalogStore> store, QWidget *parent = nullptr);
    ~MembershipPriceListPage() override;

    // The router's navigation, which the page goes back and pushes locations through (guarded).
    void setNavigation(PageNavigation *navigation);
    // Follows another store (a new one after a sign-in or a new network client): a fresh read lifecycle, which
    // reads it at once while the page is visible.
    void setStore(std::shared_ptr<MembershipDisplayCatalogStore> store);
    [[nodiscard]] const std::shared_ptr<MembershipDisplayCatalogStore> &store() const { return m_store; }
    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] MembershipReadLifecycle *lifecycle() const { return m_lifecycle; }
    [[nodiscard]] MembershipReadFeedback *feedback() const { return m_feedback; }
    // The cycle notices as "title\nbody", month first.
    [[nodiscard]] QStringList priceLines() const { return m_priceLines; }
    [[nodiscard]] MembershipNavigationRow *benefitsRow() const { return m_benefits; }

    // The plan codes in the order shown, with their titles ("月订阅 · 1 个月").
    [[nodiscard]] static QList<std::pair<QString, QString>> cycles();

private:
    void render();
    void followStore();

    std::shared_ptr<MembershipDisplayCatalogStore> m_store;
    QMetaObject::Connection m_storeChanged;
    QPointer<PageNavigation> m_navigation;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    MembershipReadLifecycle *m_lifecycle = nullptr;
    QWidget *m_prices = nullptr;
    QVBoxLayout *m_pricesLayout = nullptr;
    MembershipReadFeedback *m_feedback = nullptr;
    MembershipNavigationRow *m_benefits = nullptr;
    QStringList m_priceLines;
};
