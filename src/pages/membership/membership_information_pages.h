#pragma once

#include "components/membership/membership_purchase_scaffold.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class MembershipNavigationRow;
class PageNavigation;

// A static membership information page: notices and settings-style rows on the membership page frame, without
// refresh; back pops normally.
class MembershipInformationPage : public QWidget {
    Q_OBJECT

public:
    // One section: a notice (title and paragraphs) or a row (title and where it leads: a location, or "" for the
    // membership terms).
    struct Section {
        QString title;
        QStringList paragraphs;
        std::optional<QString> location; // a row when given
    };

    // The router's navigation, which the page goes back and pushes locations through (guarded, so a double tap
    // opens one once), and showing the membership terms.
    void setNavigation(PageNavigation *navigation, std::function<void()> openTerms);
    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] const QList<MembershipNavigationRow *> &rows() const { return m_rows; }
    [[nodiscard]] MembershipNavigationRow *row(const QString &title) const;
    // Each notice as its title, a line break and its body.
    [[nodiscard]] const QStringList &notices() const { return m_notices; }

protected:
    MembershipInformationPage(const QString &title, const QList<Section> &sections, QWidget *parent);

private:
    QPointer<PageNavigation> m_navigation;
    std::function<void()> m_openTerms;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    QList<MembershipNavigationRow *> m_rows;
    QStringList m_notices;
};

// "会员服务介绍": what the membership is, where it can be bought, and the ways on to the benefits, prices,
// subscription, help and terms.
class MembershipServiceIntroductionPage final : public MembershipInformationPage {
    Q_OBJECT

public:
    explicit MembershipServiceIntroductionPage(QWidget *parent = nullptr);
};

// "完整会员权益": every benefit with its limits and what happens when the membership ends.
class MembershipBenefitsInformationPage final : public MembershipInformationPage {
    Q_OBJECT

public:
    explicit MembershipBenefitsInformationPage(QWidget *parent = nullptr);
};
