#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <memory>
#include <optional>

class MineAccountRepository;
class ProviderContainer;

struct CancelAccountState final {
    bool consented = false;
    bool submitting = false;
    std::optional<QString> error;

    friend bool operator==(const CancelAccountState &, const CancelAccountState &) = default;
};

// The account cancellation sheet: the password as typed (never trimmed), an optional reason sent trimmed, and
// the consent to the termination agreement before anything is sent.
class CancelAccountViewModel final : public ScreenStateHolder<CancelAccountState> {
    Q_OBJECT

public:
    static constexpr const char16_t *kMissingPassword = u"请输入登录密码";
    static constexpr const char16_t *kFailed = u"注销申请失败，请稍后重试";
    static constexpr const char16_t *kReasonCode = u"user_initiated";

    // The container must outlive the holder.
    explicit CancelAccountViewModel(ProviderContainer &container);
    ~CancelAccountViewModel() override;

    void setConsented(bool consented);
    // True once the server accepted the cancellation; nothing is sent without consent.
    [[nodiscard]] QCoro::Task<bool> submit(QString password, QString reason);

protected:
    void showActionError(const QString &message) override;

private:
    std::shared_ptr<MineAccountRepository> m_repository;
};
