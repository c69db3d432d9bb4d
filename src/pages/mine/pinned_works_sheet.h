#pragma once

#include "api/mine/creator_homepage.h"
#include "components/mine/mine_bottom_sheet.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PinnedWorksSheetViewModel;
struct PinnedWorksSheetState;
class ProviderContainer;
class QVBoxLayout;

// "置顶作品（最多3篇）": the selected works to reorder and remove over the creator's own creator posts to tick;
// "完成" hands the selection back once, closing it any other way hands back nothing.
class PinnedWorksSheet final : public MineBottomSheet {
    Q_OBJECT

public:
    PinnedWorksSheet(QWidget *anchor, std::unique_ptr<PinnedWorksSheetViewModel> viewModel);
    ~PinnedWorksSheet() override;

    [[nodiscard]] static QCoro::Task<std::optional<QList<CreatorFeaturedWork>>> edit(
        QWidget *anchor, ProviderContainer &container, QList<CreatorFeaturedWork> pinned);

    [[nodiscard]] PinnedWorksSheetViewModel *viewModel() const { return m_viewModel.get(); }

private:
    void render(const PinnedWorksSheetState &state);

    std::unique_ptr<PinnedWorksSheetViewModel> m_viewModel;
    QVBoxLayout *m_selectedHost = nullptr;
    QWidget *m_selected = nullptr;
    QString m_selectedKey;
    quint64 m_shownMessage = 0;
};
