#pragma once

#include "platform/media/picked_image_file.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;

// One screenshot chosen as evidence of a group report.
struct ChatGroupReportEvidence final {
    QByteArray bytes;
    QString fileName;
    QString mimeType;

    friend bool operator==(const ChatGroupReportEvidence &, const ChatGroupReportEvidence &) = default;
};

// What the group report page shows.
struct ReportChatGroupState final {
    std::optional<QString> reasonCode;
    QString note;
    QList<ChatGroupReportEvidence> evidence;
    // The uploaded evidence in evidence order, kept until the evidence changes.
    std::optional<QStringList> preparedEvidenceIds;
    // Kept until the report changes, so a retry of the same report is filed once.
    std::optional<QString> idempotencyKey;
    bool submitting = false;
    bool picking = false;
    bool filed = false;
    // A toast to show once; the serial tells a new one from the last.
    quint64 messageSerial = 0;
    QString message;

    [[nodiscard]] bool canSubmit() const { return reasonCode.has_value() && !submitting && !picking; }

    friend bool operator==(const ReportChatGroupState &, const ReportChatGroupState &) = default;
};

// The report of a whole group: one reason, a note (required for "other") and up to three JPG or PNG screenshots.
// A retried submission of an unchanged report reuses both the uploaded evidence and the idempotency key.
class ReportChatGroupViewModel final : public ScreenStateHolder<ReportChatGroupState> {
    Q_OBJECT

public:
    static constexpr int kMaxEvidence = 3;
    static constexpr qsizetype kMaxEvidenceBytes = 5 * 1024 * 1024;
    static constexpr int kPickQuality = 92;
    static inline const QString kTooMany = QStringLiteral("最多上传 3 张截图");
    static inline const QString kWrongType = QStringLiteral("仅支持 JPG、PNG 格式");
    static inline const QString kTooLarge = QStringLiteral("每张截图大小不能超过 5MB");
    static inline const QString kUnreadable = QStringLiteral("无法读取所选图片，请检查相册权限");
    static inline const QString kNoteRequired = QStringLiteral("选择其他原因时，请填写补充说明");
    static inline const QString kSubmitFailed = QStringLiteral("提交失败，请稍后重试");

    // Picks at most limit pictures; throws when the picker fails.
    using Pick = std::function<QCoro::Task<QList<PickedImageFile>>(int limit)>;

    // The container must outlive the holder.
    ReportChatGroupViewModel(ProviderContainer &container, qint64 chatGroupId, QObject *parent = nullptr);

    [[nodiscard]] qint64 chatGroupId() const { return m_chatGroupId; }
    // The five reasons as code and label, in order.
    [[nodiscard]] static const QList<QPair<QString, QString>> &reasons();
    // "image/jpeg" or "image/png" by the name's ending, none for anything else.
    [[nodiscard]] static std::optional<QString> mimeTypeOf(const QString &name);

    void chooseReason(const QString &code);
    void setNote(const QString &text);
    void removeEvidence(int index);
    QCoro::Task<void> pickEvidence(Pick pick);
    QCoro::Task<void> submit();

protected:
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> pickBody(ScreenAction &action, Pick pick);
    QCoro::Task<void> submitBody(ScreenAction &action);
    void update(const std::function<void(ReportChatGroupState &)> &change);
    void showMessage(const QString &text);

    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
};
