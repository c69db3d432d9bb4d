#pragma once

#include "api/companion/companion_staff.h"
#include "components/common/nuvo_form_errors.h"
#include "providers/async_value.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AppRouter;
class PageNavigation;
class CompanionAsyncView;
class CompanionProviderOrderTab;
class CompanionProviderWorkbenchState;
class CompanionScaffold;
class MineCompactSwitch;
class NuvoLabel;
class NuvoSecondaryTabView;
class ProviderContainer;
class QPushButton;
class QVBoxLayout;

// "/companion/provider": the staff workbench. By the staff profile's status either the application view (the
// status panel, the application form while one may be sent, the links) or the working view (the profile panel
// with the order-taking switch and the counts, the two order tabs with their footer of links).
class CompanionProviderWorkbenchPage final : public QWidget {
    Q_OBJECT

public:
    CompanionProviderWorkbenchPage(
        std::unique_ptr<CompanionProviderWorkbenchState> state, QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CompanionProviderWorkbenchPage() override;

    // The route and its factory, which builds the holder.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionProviderWorkbenchState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] CompanionProviderOrderTab *orderTab(int index) const;
    [[nodiscard]] NuvoSecondaryTabView *tabs() const;

private:
    void render();
    void push(const QString &location);
    void refresh();

    // The application view (companion_provider_workbench_application.cpp).
    [[nodiscard]] QWidget *applicationView(const CompanionProvider &provider);
    [[nodiscard]] QWidget *applicationForm();
    void renderFormErrors();

    // The working view (companion_provider_workbench_working.cpp).
    [[nodiscard]] QWidget *workingView(const CompanionProvider &provider);
    [[nodiscard]] QWidget *profilePanel(const CompanionProvider &provider);
    [[nodiscard]] QWidget *counts(const Json &dashboard);
    [[nodiscard]] QWidget *footer();
    void renderQualification();
    void renderDashboard();

    std::unique_ptr<CompanionProviderWorkbenchState> m_state;
    QPointer<PageNavigation> m_navigation;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_body = nullptr;
    quint64 m_shownSerial = 0;
    bool m_shownLoading = true;
    // The application form.
    QHash<QString, QPointer<NuvoLabel>> m_fieldErrors;
    // The application's fields in their order, brought into view after a refused submit.
    NuvoFormErrors m_formErrors;
    QPointer<QPushButton> m_submit;
    // The working view.
    QPointer<NuvoSecondaryTabView> m_tabs;
    QPointer<CompanionProviderOrderTab> m_orderTabs[2];
    QPointer<MineCompactSwitch> m_switch;
    QPointer<CompanionAsyncView> m_dashboard;
    AsyncValue<Json> m_shownDashboard;
    bool m_dashboardShown = false;
    struct Qualification {
        QPointer<QWidget> row;
        QPointer<QWidget> block;
        QPointer<NuvoLabel> indicator;
    };
    QList<Qualification> m_qualifications;
    CompanionProvider m_provider;
};
