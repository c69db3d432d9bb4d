/*
 * Maps each state of the view model to the loading view, the error view, or a replacement of this
 * page. The constructor builds the frame, subscribes render() and then starts the load; a retry
 * runs the same load again. The back action and both replacements share m_left, so whichever comes
 * first is the only one that navigates.
 */
#include "pages/mine/cover_crop_source_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "pages/mine/cover_crop_page.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/cover_crop_source_view_model.h"
#include "viewmodels/creator/cover_crop_view_model.h"

CoverCropSourcePage::CoverCropSourcePage(
    std::shared_ptr<CoverCropSourceViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_navigation(std::move(navigation))
{
    setObjectName(QStringLiteral("cover-crop-source-page"));
    NuvoScreenFrameOptions options;
    options.title = QStringLiteral("裁剪封面");
    m_frame = NuvoScreenFrame::on(this, options);
    m_frame->setBackAction([this] {
        if (!m_left) {
            m_left = true;
            if (m_navigation)
                m_navigation->leave(this);
        }
    });
    AsyncBody::Options body;
    body.errorIcon = true;
    AsyncBody *async = m_frame->asyncBody(body);
    connect(async, &AsyncBody::retryRequested, this, [this] { fireAndForget(m_viewModel->load()); });
    // Subscribed before the load starts, so the states the load produces reach render().
    m_viewModel->subscribe(this, [this](const CoverCropSourceState &state) { render(state); });
    fireAndForget(m_viewModel->load());
}

CoverCropSourcePage::~CoverCropSourcePage() = default;

void CoverCropSourcePage::render(const CoverCropSourceState &state)
{
    AsyncBody *async = m_frame->asyncBody();
    switch (state.step) {
    case CoverCropSourceState::Step::loading:
        async->showLoading();
        return;
    case CoverCropSourceState::Step::failed:
        async->showError(state.message);
        return;
    case CoverCropSourceState::Step::nothing:
        // Here m_left is set only when there is a navigation to act on. Once it is set, a late
        // state can't replace a page the user has already left.
        if (!m_left && m_navigation) {
            m_left = true;
            m_navigation->replaceIfCurrent(this, QString::fromLatin1(kSettingsLocation));
        }
        return;
    case CoverCropSourceState::Step::ready:
        if (!m_left && m_navigation) {
            m_left = true;
            // The trailing true is toSettings: no caller waits for the cropped cover, so the crop
            // page must take it to the homepage settings.
            m_navigation->replaceIfCurrent(this, QString::fromLatin1(CoverCropPage::kLocation),
                QVariant::fromValue(CoverCropRequest { state.picture, state.ratio, true }));
        }
        return;
    }
}
