#pragma once

#include "components/common/nuvo_bottom_sheet.h"
#include "components/companion/companion_card_pictures.h"
#include "viewmodels/companion/companion_delegate_picker_state.h"

#include <QPointer>

class CompanionAsyncView;
class NuvoLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The sheet in which a buyer names one friend as a booking's on-site contact: a search, the eligible friends
// (rows "delegate-friend-" and the id, each with its avatar), the error text and "下一步", which confirms and
// verifies the friend before the sheet closes with them.
class CompanionDelegatePicker final : public NuvoBottomSheet {
    Q_OBJECT

public:
    // Takes the holder.
    CompanionDelegatePicker(QWidget *anchor, CompanionDelegatePickerState *state);

    // Opens a picker over anchor; the chosen friend, or none when it closed without one.
    [[nodiscard]] static QCoro::Task<std::optional<FriendSummary>> select(QWidget *anchor, CompanionDelegatePickerState *state);

    [[nodiscard]] CompanionDelegatePickerState *state() const { return m_state; }
    [[nodiscard]] const std::optional<FriendSummary> &chosen() const { return m_chosen; }

private:
    void render();
    void next();
    QCoro::Task<bool> askConfirmation(FriendSummary friendSummary);

    CompanionDelegatePickerState *m_state = nullptr;
    QLineEdit *m_search = nullptr;
    CompanionAsyncView *m_async = nullptr;
    // The rows shown now (rebuilt on every change) and the avatars they draw, kept across rebuilds.
    QPointer<QWidget> m_rows;
    CompanionCardPictureAt m_pictureAt;
    NuvoLabel *m_error = nullptr;
    QPushButton *m_next = nullptr;
    std::optional<FriendSummary> m_chosen;
};
