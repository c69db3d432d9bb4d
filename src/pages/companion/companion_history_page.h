/*
 * Declares the history list page, which owns its state, keeps plain pointers to the widgets it
 * builds, and offers the route registration for the list and the record.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class PageNavigation;
class Clock;
class CompanionHistoryState;
class CompanionHistoryRowDelegate;
class CompanionScaffold;
class NuvoPagedListBase;
class ProviderContainer;

// "/companion/provider/history": "我的服务记录", the staff member's service segments; a row's "查看服务记录" opens
// the segment's record ("/companion/provider/history/:assignment_id", CompanionHistoryDetailPage).
class CompanionHistoryPage final : public QWidget {
    Q_OBJECT

public:
    CompanionHistoryPage(std::unique_ptr<CompanionHistoryState> state, QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    // Defined in the source file, because the unique_ptr needs the complete state type to delete
    // it and this header only forward-declares it.
    ~CompanionHistoryPage() override;

    // The history list and the segment record.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    // Still owned by the page; the pointer is valid only as long as the page is.
    [[nodiscard]] CompanionHistoryState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }
    [[nodiscard]] CompanionHistoryRowDelegate *rowDelegate() const { return m_delegate; }

private:
    void render();
    void open(const QString &assignmentId);

    // Guarded, since the page does not own the navigation; open() tests it before use.
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CompanionHistoryState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    NuvoPagedListBase *m_list = nullptr;
    CompanionHistoryRowDelegate *m_delegate = nullptr;
};
