#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class EditProfileViewModel;
struct EditProfileState;
class NuvoAppBarTextAction;
class PageNavigation;
class QPushButton;
class QVBoxLayout;
class RouteNavigator;

// "编辑个人资料": draws its holder's working copy as rows, opens the sheets that edit it and forwards their values;
// "保存" sends the copy and closes the page.
class EditProfilePage final : public QWidget {
    Q_OBJECT

public:
    EditProfilePage(std::unique_ptr<EditProfileViewModel> viewModel, QPointer<PageNavigation> navigation,
        QWidget *parent = nullptr);
    ~EditProfilePage() override;

    [[nodiscard]] EditProfileViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoAppBarTextAction *saveAction() const { return m_save; }

    QCoro::Task<void> editNickname();
    QCoro::Task<void> editCoboId();
    QCoro::Task<void> editBio();
    QCoro::Task<void> selectGender();
    QCoro::Task<void> selectBirthday();
    QCoro::Task<void> selectRegion();
    QCoro::Task<void> selectOccupation();

private:
    void render(const EditProfileState &state);
    // The navigator of the stack that shows the page, for its guarded pushes and sheets.
    [[nodiscard]] RouteNavigator *navigator() const;

    QWidget *buildForm(const EditProfileState &state);
    QWidget *buildAvatarHeader(const EditProfileState &state);
    QWidget *buildCreatorSection(const EditProfileState &state);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<EditProfileViewModel> m_viewModel;
    NuvoAppBarTextAction *m_save = nullptr;
    QVBoxLayout *m_host = nullptr;
    QWidget *m_content = nullptr;
    quint64 m_shownToast = 0;
    bool m_closed = false;
};
