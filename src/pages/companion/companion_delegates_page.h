#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class PageNavigation;
class CompanionAsyncView;
class CompanionDelegatesState;
class CompanionScaffold;
class ProviderContainer;

// "/companion/delegates": the on-site contact grants the signed-in user was invited to, each accepted or refused
// with one tap, an accepted one leading to its booking.
class CompanionDelegatesPage final : public QWidget {
    Q_OBJECT

public:
    CompanionDelegatesPage(std::unique_ptr<CompanionDelegatesState> state, QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CompanionDelegatesPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionDelegatesState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }

private:
    void render();
    [[nodiscard]] QWidget *grantsView() const;

    std::unique_ptr<CompanionDelegatesState> m_state;
    QPointer<PageNavigation> m_navigation;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_grants = nullptr;
};
