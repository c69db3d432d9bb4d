#pragma once

#include "api/companion/companion_history.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>

class Clock;
class ProviderContainer;

struct CompanionHistoryDetailView final {
    QString assignmentId;
    AsyncValue<CompanionHistoryDetail> detail;
    bool commandRunning = false;
    std::exception_ptr commandFailure;
    // The success notice, shown for four seconds; the serial moves with every new notice.
    QString notice;
    quint64 noticeSerial = 0;

    friend bool operator==(const CompanionHistoryDetailView &, const CompanionHistoryDetailView &) = default;
};

// "服务记录详情": one segment of the staff member's history and its appeals, read through the detail provider, and
// a new appeal about the segment through the one companion command runner.
class CompanionHistoryDetailState final : public ScreenStateHolder<CompanionHistoryDetailView> {
    Q_OBJECT

public:
    static inline const QString kAppealSent = QStringLiteral("申诉已提交，请查看本段处理进度");
    static constexpr std::chrono::milliseconds kNoticeDuration { 4000 };
    static constexpr int kReasonLimit = 1900;

    // The container and the clock must outlive the holder.
    CompanionHistoryDetailState(ProviderContainer &container, QString assignmentId, Clock &clock);
    ~CompanionHistoryDetailState() override;

    // Reads the segment again (the refresh button and the retry of the error panel).
    void refresh();
    // The same, completing once the new read settled; its failure is left to the view.
    QCoro::Task<void> pullRefresh();
    // Sends {"reason": the trimmed reason} under the key "history-appeal-" and the id; the segment and every
    // history page read again whatever the outcome, and a success shows the notice. Whether it went through; a
    // blank reason sends nothing.
    QCoro::Task<bool> appeal(QString reason);
    void dismissError();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    QCoro::Task<void> clearNoticeLater(quint64 serial);

    ProviderContainer &m_container;
    Clock &m_clock;
    ProviderSubscription m_detail;
    ProviderSubscription m_commands;
};
