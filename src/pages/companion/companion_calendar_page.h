#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class CompanionAsyncView;
class CompanionCalendarState;
class CompanionScaffold;
class ProviderContainer;
class QPushButton;
class QToolButton;

// "/companion/provider/calendar", "我的排期": the staff member's month grid of Beijing days with the entries of
// the selected day, declaring a range of whole available days through the range sheet, and removing a declared
// one. Failures of the two flows show in the dialog "排期操作未完成".
class CompanionCalendarPage final : public QWidget {
    Q_OBJECT

public:
    // The page gives the holder its prompts (the range sheet, the confirmation and the error dialog).
    CompanionCalendarPage(std::unique_ptr<CompanionCalendarState> state, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~CompanionCalendarPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionCalendarState *state() const { return m_state.get(); }

private:
    void render();
    [[nodiscard]] QWidget *buildContent();
    void openBooking(const QString &bookingId);

    QPointer<AppRouter> m_router;
    std::unique_ptr<CompanionCalendarState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_month = nullptr;
    QPushButton *m_add = nullptr;
    QToolButton *m_refresh = nullptr;
};
