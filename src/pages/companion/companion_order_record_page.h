#pragma once

#include "api/companion/companion_order_record.h"
#include "providers/async_value.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class PageNavigation;
class CompanionOrderRecordState;
class CompanionScaffold;
class NuvoLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The record pages of a booking: "/companion/bookings/:booking_id/payments/:record_id" ("付款记录详情"),
// ".../refunds/:record_id" ("退款记录详情") and ".../disputes/:record_id" ("售后申请详情"). One record, its
// explanation and the booking it belongs to; a record that is not of this booking or not the viewer's shows
// "当前记录不可用" and nothing of it. A payment of the scheduled workflow can be checked with its channel.
class CompanionOrderRecordPage final : public QWidget {
    Q_OBJECT

public:
    CompanionOrderRecordPage(
        std::unique_ptr<CompanionOrderRecordState> state, QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CompanionOrderRecordPage() override;

    [[nodiscard]] static QString titleOf(CompanionRecordKind kind);

    [[nodiscard]] CompanionOrderRecordState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] QPushButton *backButton() const { return m_back; }
    [[nodiscard]] QToolButton *refreshButton() const { return m_refresh; }
    // The failure view's title and text while it shows, else empty.
    [[nodiscard]] QString failureTitle() const;
    [[nodiscard]] QString failureText() const;

private:
    void render();
    void showRecord();
    void goBack();

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CompanionOrderRecordState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_failure = nullptr;
    NuvoLabel *m_failureTitle = nullptr;
    NuvoLabel *m_failureText = nullptr;
    QWidget *m_content = nullptr;
    QPushButton *m_back = nullptr;
    QToolButton *m_refresh = nullptr;
    quint64 m_noticeShown = 0;
    AsyncValue<CompanionOrderRecord> m_shownRecord;
    bool m_shownQuerying = false;
    bool m_recordShown = false;
};
