#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class PageNavigation;
class CompanionReplacementRowDelegate;
class CompanionReplacementsState;
class CompanionScaffold;
class NuvoPagedListBase;
class ProviderContainer;

// "/companion/replacements": "人员替换", the replacement offers of the booking named by the query "booking_id", or
// without it those of the signed-in staff member; a row's "查看替换详情" opens the offer
// ("/companion/replacements/:replacement_id", CompanionReplacementDetailPage).
class CompanionReplacementsPage final : public QWidget {
    Q_OBJECT

public:
    CompanionReplacementsPage(
        std::unique_ptr<CompanionReplacementsState> state, QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CompanionReplacementsPage() override;

    // The offers list and the offer detail.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionReplacementsState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }
    [[nodiscard]] CompanionReplacementRowDelegate *rowDelegate() const { return m_delegate; }
    // The note that older offers are not shown, visible from CompanionReplacementsState::kLongList offers on.
    [[nodiscard]] QWidget *longListNote() const { return m_longListNote; }
    // The panel shown when there are no offers.
    [[nodiscard]] QWidget *emptyPanel() const { return m_emptyPanel; }

private:
    void render();
    void open(const QString &replacementId);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CompanionReplacementsState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    NuvoPagedListBase *m_list = nullptr;
    CompanionReplacementRowDelegate *m_delegate = nullptr;
    QWidget *m_longListNote = nullptr;
    QWidget *m_emptyPanel = nullptr;
};
