#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ManagerInviteViewModel;
class NuvoTextInputSheet;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
struct FriendCandidate;

// "邀请管理员": the bottom sheet that searches the creator's own friends and answers with the one picked. The
// search logic is the holder's; this view draws its state and forwards the field, the scroll and the taps.
class ManagerInviteSheet final : public QWidget {
    Q_OBJECT

public:
    // Opens the sheet over context; current answers whether the page that asks is still shown under the same
    // session. Resolves with the picked friend, or none when dismissed.
    [[nodiscard]] static QCoro::Task<std::optional<FriendCandidate>> pick(
        QWidget *context, ProviderContainer &container, std::function<bool()> current);

    ManagerInviteSheet(NuvoTextInputSheet *sheet, QLineEdit *field, std::unique_ptr<ManagerInviteViewModel> viewModel,
        std::function<bool()> current, std::function<void(FriendCandidate)> select, QWidget *parent = nullptr);
    ~ManagerInviteSheet() override;

    [[nodiscard]] ManagerInviteViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] QLineEdit *field() const { return m_field; }
    // The buttons "邀请" in the order of the results.
    [[nodiscard]] QList<QWidget *> inviteButtons() const;

private:
    void render();
    void fitHeight();
    void choose(const FriendCandidate &candidate);
    void onScrolled();

    QPointer<NuvoTextInputSheet> m_sheet;
    QLineEdit *m_field = nullptr;
    std::function<bool()> m_current;
    std::function<void(FriendCandidate)> m_select;
    std::unique_ptr<ManagerInviteViewModel> m_viewModel;
    QToolButton *m_searchButton = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
