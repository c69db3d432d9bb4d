#pragma once

#include "components/common/nuvo_bottom_sheet.h"
#include "components/companion/companion_date_range_choice.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NuvoLabel;
class NuvoMonthCalendar;
class QBoxLayout;
class QGridLayout;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

// The modal sheet in which the staff member picks whole available days, "选择可接日期": the start and end fields,
// the month row with its month list, the day grid (weeks from Monday), the summary and "取消" / "确认日期". It
// answers the range only through "确认日期"; the close icon, "取消", Escape and the barrier answer nothing. At most
// 560 wide and 88 % of the window high; all but the action row scrolls.
class CompanionDateRangeSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    static constexpr int kConfirmed = 1;
    static constexpr int kMaxWidth = 560;
    // Below this width the two date fields stack.
    static constexpr int kSideBySideWidth = 320;

    CompanionDateRangeSheet(QWidget *anchor, QDate first, QDate initial, QDate last);
    ~CompanionDateRangeSheet() override;

    // Shows the sheet; the range confirmed, or none.
    [[nodiscard]] QCoro::Task<std::optional<CompanionDateRange>> chosen();

    [[nodiscard]] const CompanionDateRangeChoice &choice() const { return m_choice; }
    [[nodiscard]] bool fieldsSideBySide() const;
    // Pressing a day cell, a field or the month buttons, as a tap does (tests and keyboard use).
    void tapDay(QDate day);

protected:
    void layoutContent() override;

private:
    QWidget *buildBody();
    void render();
    void renderFields();
    void renderGrid();
    void renderMonths();

    CompanionDateRangeChoice m_choice;
    std::shared_ptr<std::optional<CompanionDateRange>> m_answer;
    QBoxLayout *m_fields = nullptr;
    QPushButton *m_startField = nullptr;
    QPushButton *m_endField = nullptr;
    NuvoLabel *m_dash = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QPushButton *m_monthButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    NuvoMonthCalendar *m_grid = nullptr;
    QWidget *m_monthList = nullptr;
    QGridLayout *m_monthListLayout = nullptr;
    NuvoLabel *m_summary = nullptr;
    QPushButton *m_confirm = nullptr;
    QWidget *m_scrolled = nullptr;
    // The range whose band the grid showed last.
    std::optional<CompanionDateRange> m_shownRange;
};

// Opens the sheet over anchor's window with the first selectable date, the initial date (whose month shows first)
// and the last selectable date.
[[nodiscard]] QCoro::Task<std::optional<CompanionDateRange>> showCompanionDateRangeSheet(
    QWidget *anchor, QDate first, QDate initial, QDate last);
