#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/report/report_target_args.h"
#include "viewmodels/report/report_target_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QWidget;

// The report screen: one reason, an optional note and up to three evidence pictures, filed through the report
// repository. The idempotency key is made at the first submit and dropped by any change of the filing, so a
// retry of an unchanged filing is recorded once; pictures uploaded by a failed attempt keep their asset ids.
class ReportTargetViewModel final : public ScreenStateHolder<ReportTargetState> {
    Q_OBJECT

public:
    static inline const QString kSubmitFailedText = QStringLiteral("举报提交失败，请稍后重试");
    static inline const QString kUnreadableText = QStringLiteral("无法读取所选图片，请检查相册权限");
    static inline const QString kWrongTypeText = QStringLiteral("证据仅支持 JPG、PNG 或 WebP");
    static inline const QString kTooLargeText = QStringLiteral("每张证据截图不能超过 5MB");

    // The container must outlive the holder.
    ReportTargetViewModel(ProviderContainer &container, ReportTargetArgs args);
    ~ReportTargetViewModel() override;

    [[nodiscard]] const ReportTargetArgs &args() const { return m_args; }

    // Ignored while submitting.
    void chooseReason(const QString &code);
    // Cut at the note's limit.
    void setNote(const QString &text);
    void removeEvidence(int index);
    // The picker opens above parent.
    QCoro::Task<bool> pickEvidence(QWidget *parent);
    QCoro::Task<bool> submit();

protected:
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> pickBody(ScreenAction &action, QWidget *parent);
    QCoro::Task<void> submitBody(ScreenAction &action);
    void showMessage(const QString &text);

    ProviderContainer &m_container;
    const ReportTargetArgs m_args;
};
