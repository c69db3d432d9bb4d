#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AppRouter;
class Clock;
class CompanionBenefitsKit;
class CompanionBenefitsMallTab;
class CompanionBenefitsState;
class CompanionBenefitsTabView;
class CompanionScaffold;
class NuvoNestedScrollArea;
class NuvoPagedListBase;
class ProviderContainer;
class QScrollArea;

// "/companion/benefits?tab=…": one tab of the companion points, coupons, mall, invitations, records and income,
// as the query names it ("mall" without one). Links to another tab push a new page. The page is the frame (app
// bar, command banner, refresh, notices) over the view of its tab.
class CompanionBenefitsPage final : public QWidget {
    Q_OBJECT

public:
    // The clock must outlive the page.
    CompanionBenefitsPage(std::unique_ptr<CompanionBenefitsState> state, QPointer<AppRouter> router, Clock &clock,
        QWidget *parent = nullptr);
    ~CompanionBenefitsPage() override;

    // The benefits page and its withdrawal and payout-account pages.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionBenefitsState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    // The mall's points header over its sub-tabs; null on the other tabs.
    [[nodiscard]] NuvoNestedScrollArea *mall() const;
    // The list of a path, once the tab built it.
    [[nodiscard]] NuvoPagedListBase *listOf(const QString &path) const;

private:
    void render();
    void refresh();

    std::unique_ptr<CompanionBenefitsState> m_state;
    Clock &m_clock;
    CompanionBenefitsKit *m_kit = nullptr;
    CompanionScaffold *m_scaffold = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<CompanionBenefitsMallTab> m_mall;
    CompanionBenefitsTabView *m_tab = nullptr;
    quint64 m_noticeShown = 0;
};
