#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class ChangePasswordViewModel;
class PageNavigation;
class QLabel;
class QLineEdit;
class QPushButton;

// "修改密码": the current password, the new one twice, each with a show/hide toggle; closes with true once the
// server accepted the change. Every failure stays inline under the fields.
class ChangePasswordPage final : public QWidget {
    Q_OBJECT

public:
    ChangePasswordPage(std::unique_ptr<ChangePasswordViewModel> viewModel, QPointer<PageNavigation> navigation,
        QWidget *parent = nullptr);
    ~ChangePasswordPage() override;

    [[nodiscard]] ChangePasswordViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] QLineEdit *currentField() const { return m_current; }
    [[nodiscard]] QLineEdit *newField() const { return m_new; }
    [[nodiscard]] QLineEdit *confirmField() const { return m_confirm; }
    [[nodiscard]] QPushButton *submitButton() const { return m_submit; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

    QCoro::Task<void> submit();

private:
    QWidget *passwordRow(const QString &label, const QString &hint, QLineEdit *&field);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<ChangePasswordViewModel> m_viewModel;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_submit = nullptr;
};
