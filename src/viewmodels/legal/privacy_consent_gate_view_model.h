#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct PrivacyConsentGateState final {
    bool loading = true;
    bool readFailed = false;
    bool saving = false;
    std::optional<QString> errorText;
    bool declined = false;
    // Consent is stored or was just given: the application takes over.
    bool entered = false;

    friend bool operator==(const PrivacyConsentGateState &, const PrivacyConsentGateState &) = default;
};

// The consent gate's logic: reads the stored consent when created, records a new one on accept, and keeps
// the user at the gate after a decline. Reading and accepting run one at a time; results that arrive after the
// holder is gone are dropped.
class PrivacyConsentGateViewModel final : public ScreenStateHolder<PrivacyConsentGateState> {
    Q_OBJECT

public:
    static constexpr const char *kReadFailedText = "无法读取隐私选择，请重试";
    static constexpr const char *kSaveFailedText = "无法保存隐私选择，请重试";

    using ReadAccepted = std::function<QCoro::Task<bool>()>;
    using Accept = std::function<QCoro::Task<void>()>;

    PrivacyConsentGateViewModel(ReadAccepted readAccepted, Accept accept, QObject *parent = nullptr);

    // Reads the stored consent (also what "重试" runs).
    void read();
    // Ignored while saving or reading.
    void accept();
    // Ignored while saving; the gate stays and the user may still accept.
    void decline();

protected:
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> readBody(ScreenAction &action);
    QCoro::Task<void> acceptBody(ScreenAction &action);
    void finishRead(bool accepted, bool failed);
    void finishAccept(bool failed);

    ReadAccepted m_readAccepted;
    Accept m_accept;
};
