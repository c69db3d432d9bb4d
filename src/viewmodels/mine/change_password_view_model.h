#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <memory>
#include <optional>

class MineAccountRepository;
class ProviderContainer;

struct ChangePasswordState final {
    bool submitting = false;
    // Under the fields until the next submit passes the local checks; typing leaves it.
    std::optional<QString> error;

    friend bool operator==(const ChangePasswordState &, const ChangePasswordState &) = default;
};

// "修改密码": checks the three texts as typed (no trimming) in a fixed order, then sends one change with the
// current password as proof. Every failure is shown inline.
class ChangePasswordViewModel final : public ScreenStateHolder<ChangePasswordState> {
    Q_OBJECT

public:
    static constexpr const char16_t *kMissingCurrent = u"请输入当前密码";
    static constexpr const char16_t *kRuleFailed = u"新密码需为 8–64 位，并至少包含字母和数字";
    static constexpr const char16_t *kMismatch = u"两次输入的新密码不一致";
    static constexpr const char16_t *kFailed = u"修改失败，请稍后重试";

    // The container must outlive the holder.
    explicit ChangePasswordViewModel(ProviderContainer &container);
    ~ChangePasswordViewModel() override;

    // True once the server accepted the change.
    [[nodiscard]] QCoro::Task<bool> submit(QString currentPassword, QString newPassword, QString confirmation);

protected:
    void showActionError(const QString &message) override;

private:
    std::shared_ptr<MineAccountRepository> m_repository;
};
