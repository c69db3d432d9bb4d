#pragma once

#include "api/community/community_summary.h"
#include "components/common/nuvo_bottom_sheet.h"

#include <memory>

class PublishCommunityPickerState;
class QListView;
class QStandardItemModel;

// The publish editor's community sheet: "选择社区" over the communities the user joined, each row with its name,
// its member count and a chevron. A tap on a row closes the sheet and emits the community.
class PublishCommunitySheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    PublishCommunitySheet(QWidget *anchor, std::shared_ptr<PublishCommunityPickerState> picker);
    ~PublishCommunitySheet() override;

    // Shows the sheet and starts the read.
    void open();
    [[nodiscard]] QListView *list() const { return m_list; }
    // The sheet shown last and still open (tests and screenshots).
    [[nodiscard]] static PublishCommunitySheet *current();

Q_SIGNALS:
    void chosen(const CommunitySummary &community);

private:
    void render();

    std::shared_ptr<PublishCommunityPickerState> m_picker;
    QStandardItemModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_spinner = nullptr;
};
