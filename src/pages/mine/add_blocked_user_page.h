#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AddBlockedUserViewModel;
struct AddBlockedUserState;
struct FriendCandidate;
class PageNavigation;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// "添加黑名单": finds one account by its full CoBo number or phone number and blocks it after a confirmation;
// closes with true once the block went through.
class AddBlockedUserPage final : public QWidget {
    Q_OBJECT

public:
    AddBlockedUserPage(std::unique_ptr<AddBlockedUserViewModel> viewModel, QPointer<PageNavigation> navigation,
        QWidget *parent = nullptr);
    ~AddBlockedUserPage() override;

    [[nodiscard]] AddBlockedUserViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] QLineEdit *searchField() const { return m_input; }

    QCoro::Task<void> confirmBlock(FriendCandidate candidate);

private:
    void render(const AddBlockedUserState &state);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<AddBlockedUserViewModel> m_viewModel;
    QLineEdit *m_input = nullptr;
    QLabel *m_inputError = nullptr;
    QToolButton *m_submit = nullptr;
    QVBoxLayout *m_results = nullptr;
    QWidget *m_resultBody = nullptr;
    quint64 m_shownToast = 0;
};
