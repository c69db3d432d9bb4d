#pragma once

#include "components/mine/mine_bottom_sheet.h"

#include <memory>

class CancelAccountViewModel;
class ProviderContainer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "注销账号": the consequences, the login password, an optional reason and the consent to the termination
// agreement. It cannot be dismissed while the request runs, so an accepted cancellation always reaches the page
// that ends the session.
class CancelAccountSheet final : public MineBottomSheet {
    Q_OBJECT

public:
    CancelAccountSheet(QWidget *anchor, std::unique_ptr<CancelAccountViewModel> viewModel);
    ~CancelAccountSheet() override;

    // True once the server accepted the cancellation; false from "取消"; none when dismissed.
    [[nodiscard]] static QCoro::Task<std::optional<bool>> ask(QWidget *anchor, ProviderContainer &container);

    [[nodiscard]] CancelAccountViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] QLineEdit *passwordField() const { return m_password; }
    [[nodiscard]] QPlainTextEdit *reasonField() const { return m_reason; }
    [[nodiscard]] QCheckBox *consentToggle() const { return m_consent; }
    [[nodiscard]] QPushButton *backButton() const { return m_back; }
    [[nodiscard]] QPushButton *submitButton() const { return m_submit; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

private:
    QCoro::Task<void> submit();

    std::unique_ptr<CancelAccountViewModel> m_viewModel;
    QLineEdit *m_password = nullptr;
    QPlainTextEdit *m_reason = nullptr;
    QCheckBox *m_consent = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_submit = nullptr;
};
