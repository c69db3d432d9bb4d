#pragma once

#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_replacement.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

class Clock;
class ProviderContainer;

struct CompanionReplacementDetailView final {
    QString replacementId;
    AsyncValue<CompanionReplacement> detail;
    bool commandRunning = false;
    std::exception_ptr commandFailure;
    // A notice shown for four seconds; the serial moves with every new notice.
    QString notice;
    quint64 noticeSerial = 0;

    friend bool operator==(const CompanionReplacementDetailView &, const CompanionReplacementDetailView &) = default;
};

// "替换详情": one replacement offer read through the detail provider, the viewer's decision on it, the new staff
// member's handover with the code shown on site, and the code the on-site user asks for. Every write goes through
// the one companion command runner; after a decision or a handover everything that shows the offer, its booking
// or the staff lists reads again, whatever the outcome.
class CompanionReplacementDetailState final : public ScreenStateHolder<CompanionReplacementDetailView> {
    Q_OBJECT

public:
    static inline const QString kCodeInvalid = QStringLiteral("请输入6位现场交接码");
    static inline const QString kHandedOver = QStringLiteral("交接已确认，请在服务订单查看当前安排");
    static inline const QString kAccept = QStringLiteral("accept");
    static inline const QString kReject = QStringLiteral("reject");
    static constexpr std::chrono::milliseconds kNoticeDuration { 4000 };

    // The container and the clock must outlive the holder.
    CompanionReplacementDetailState(ProviderContainer &container, QString replacementId, Clock &clock);
    ~CompanionReplacementDetailState() override;

    // Reads the offer again (the refresh button and the retry of the error view).
    void refresh();
    // The same, completing once the new read settled; its failure is left to the view.
    QCoro::Task<void> pullRefresh();
    // {"expected_version", "decision"} under "replace-" and the id. Whether the server took it.
    QCoro::Task<bool> decide(CompanionReplacement offer, QString decision);
    // {"expected_version", "code"} under "handover-" and the id, only for six ASCII digits (otherwise the notice
    // "请输入6位现场交接码" and nothing sent); a success shows "交接已确认…". Whether the server took it.
    QCoro::Task<bool> handover(CompanionReplacement offer, QString code);
    // The booking's code for the handover, under "handover-code-" and the id with the booking's version; none
    // (and the offer read again) when it failed or another command ran. Never kept.
    QCoro::Task<std::optional<CompanionCode>> handoverCode(CompanionReplacement offer);
    void dismissError();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    void refreshRelated(const QString &bookingId, bool written);
    void showNotice(const QString &text);
    QCoro::Task<void> clearNoticeLater(quint64 serial);

    ProviderContainer &m_container;
    Clock &m_clock;
    ProviderSubscription m_detail;
    ProviderSubscription m_commands;
};
