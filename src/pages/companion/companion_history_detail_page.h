#pragma once

#include "api/companion/companion_history.h"
#include "providers/async_value.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class PageNavigation;
class Clock;
class CompanionHistoryDetailState;
class CompanionRecordAsync;
class CompanionScaffold;
class QPushButton;

// "/companion/provider/history/:assignment_id": "服务记录详情", one segment of the staff member's history: its
// status, the agreed and the actual times, the agreed pay, the appeals with their state, and a new appeal.
class CompanionHistoryDetailPage final : public QWidget {
    Q_OBJECT

public:
    // The clock must outlive the page.
    CompanionHistoryDetailPage(std::unique_ptr<CompanionHistoryDetailState> state, QPointer<PageNavigation> navigation,
        Clock &clock, QWidget *parent = nullptr);
    ~CompanionHistoryDetailPage() override;

    [[nodiscard]] CompanionHistoryDetailState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] CompanionRecordAsync *record() const { return m_record; }

private:
    void render();
    [[nodiscard]] QWidget *dataView(const CompanionHistoryDetail &detail);
    [[nodiscard]] QWidget *appealsPanel(const CompanionHistoryDetail &detail);
    void push(const QString &location);
    void appeal();

    QPointer<PageNavigation> m_navigation;
    Clock &m_clock;
    std::unique_ptr<CompanionHistoryDetailState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionRecordAsync *m_record = nullptr;
    QPointer<QPushButton> m_appealButton;
    quint64 m_noticeShown = 0;
    AsyncValue<CompanionHistoryDetail> m_shownDetail;
    bool m_detailShown = false;
};
