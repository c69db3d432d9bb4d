#pragma once

#include "api/mine/managed_community.h"
#include "components/common/nuvo_dialog.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CreatorCommunityPickerViewModel;
class MineSettingRow;
class ProviderContainer;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class NuvoSpinner;

// "选择社区": "全部社区" (id 0) and the communities in scope page by page, the selected one checked; a tap closes
// the dialog with that community.
class CreatorCommunityPicker final : public NuvoDialog {
    Q_OBJECT

public:
    // Nearer than this to the end of the list, scrolling loads the next page.
    static constexpr int kLoadMoreDistance = 180;

    CreatorCommunityPicker(
        QWidget *anchor, std::unique_ptr<CreatorCommunityPickerViewModel> viewModel, qint64 selectedId);
    ~CreatorCommunityPicker() override;

    [[nodiscard]] CreatorCommunityPickerViewModel *viewModel() const { return m_viewModel.get(); }
    // The entries as shown, "全部社区" first.
    [[nodiscard]] QList<ManagedCommunity> entries() const;
    [[nodiscard]] QList<MineSettingRow *> rows() const { return m_rows; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QPushButton *moreButton() const { return m_more; }
    // Closes the dialog with the entry (a tap on its row).
    void pick(qsizetype entry);
    // The chosen community once the dialog closed with one.
    [[nodiscard]] const std::optional<ManagedCommunity> &chosen() const { return m_chosen; }

    static constexpr int kPicked = 1;

private:
    void render();
    void onScrolled();

    std::unique_ptr<CreatorCommunityPickerViewModel> m_viewModel;
    const qint64 m_selectedId;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<MineSettingRow *> m_rows;
    QLabel *m_error = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    QPushButton *m_more = nullptr;
    std::optional<ManagedCommunity> m_chosen;
};

// Opens the picker over context's window; the chosen community, or none when it was closed.
[[nodiscard]] QCoro::Task<std::optional<ManagedCommunity>> showCreatorCommunityPicker(
    QWidget *context, ProviderContainer &container, std::optional<qint64> creatorId, qint64 selectedId);
