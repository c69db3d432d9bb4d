#pragma once

#include "pages/mine/mine_page_navigation.h"

#include <QWidget>

#include <memory>

class CoverCropSourceViewModel;
class NuvoScreenFrame;
struct CoverCropSourceState;

// "裁剪封面" opened by its location alone: the homepage's current cover is read under the bar (the loading view,
// an error with "重试"), then the crop page of that cover takes this page's place; a homepage without a cover
// goes back to the homepage settings.
class CoverCropSourcePage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kSettingsLocation = "/mine/creator-homepage-settings";

    CoverCropSourcePage(std::shared_ptr<CoverCropSourceViewModel> viewModel, MinePageNavigation navigation,
        QWidget *parent = nullptr);
    ~CoverCropSourcePage() override;

    [[nodiscard]] CoverCropSourceViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoScreenFrame *frame() const { return m_frame; }

    // The navigation of a crop page opened for the current cover: "完成" goes to the homepage settings with the
    // cropped cover as its extra; leaving without a cover pops the page as usual.
    [[nodiscard]] static MinePageNavigation toSettings(MinePageNavigation navigation);

private:
    void render(const CoverCropSourceState &state);

    std::shared_ptr<CoverCropSourceViewModel> m_viewModel;
    MinePageNavigation m_navigation;
    NuvoScreenFrame *m_frame = nullptr;
    bool m_left = false;
};
