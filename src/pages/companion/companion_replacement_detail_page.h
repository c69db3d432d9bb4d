#pragma once

#include "api/companion/companion_replacement.h"
#include "providers/async_value.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class PageNavigation;
class Clock;
class CompanionRecordAsync;
class CompanionReplacementDetailState;
class CompanionScaffold;
class QPushButton;

// "/companion/replacements/:replacement_id": "替换详情", one replacement offer: its status and what it means, the
// service it is about, who confirmed it, the pay and the terms, and the actions the server allows this viewer:
// showing the on-site handover code, taking over with it, accepting or rejecting.
class CompanionReplacementDetailPage final : public QWidget {
    Q_OBJECT

public:
    // The clock must outlive the page.
    CompanionReplacementDetailPage(std::unique_ptr<CompanionReplacementDetailState> state, QPointer<PageNavigation> navigation,
        Clock &clock, QWidget *parent = nullptr);
    ~CompanionReplacementDetailPage() override;

    [[nodiscard]] CompanionReplacementDetailState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] CompanionRecordAsync *record() const { return m_record; }

private:
    void render();
    [[nodiscard]] QWidget *dataView(const CompanionReplacement &offer);
    [[nodiscard]] QWidget *actionsView(const CompanionReplacement &offer);
    void decide(const CompanionReplacement &offer, const QString &decision);
    void handover(const CompanionReplacement &offer);
    void showHandoverCode(const CompanionReplacement &offer);

    QPointer<PageNavigation> m_navigation;
    Clock &m_clock;
    std::unique_ptr<CompanionReplacementDetailState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionRecordAsync *m_record = nullptr;
    // The action buttons and whether each may run at all (the code needs the booking's version).
    QList<QPair<QPointer<QPushButton>, bool>> m_actions;
    quint64 m_noticeShown = 0;
    AsyncValue<CompanionReplacement> m_shownDetail;
    bool m_detailShown = false;
};
