#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class CoverCropSourceViewModel;
class NuvoScreenFrame;
struct CoverCropSourceState;
class PageNavigation;

// "裁剪封面" opened by its location alone: the homepage's current cover is read under the bar (the loading view,
// an error with "重试"), then the crop page of that cover takes this page's place; a homepage without a cover
// goes back to the homepage settings.
class CoverCropSourcePage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kSettingsLocation = "/mine/creator-homepage-settings";

    CoverCropSourcePage(std::shared_ptr<CoverCropSourceViewModel> viewModel, QPointer<PageNavigation> navigation,
        QWidget *parent = nullptr);
    ~CoverCropSourcePage() override;

    [[nodiscard]] CoverCropSourceViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoScreenFrame *frame() const { return m_frame; }

private:
    void render(const CoverCropSourceState &state);

    std::shared_ptr<CoverCropSourceViewModel> m_viewModel;
    QPointer<PageNavigation> m_navigation;
    NuvoScreenFrame *m_frame = nullptr;
    bool m_left = false;
};
