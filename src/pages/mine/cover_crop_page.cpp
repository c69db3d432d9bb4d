/*
 * Lets the user cut a picture to one of several cover ratios and passes the cut on through the
 * navigation. The view model holds the chosen ratio, the busy flag, messages and the result;
 * render() mirrors that state into the chips, the done button and the editor. Pressing done hands
 * the editor's rectangle to the view model, and the finished cover comes back as state.result,
 * which render() gives to finish(). Back and result share m_closed, so whichever comes first shuts
 * out the other.
 */
#include "pages/mine/cover_crop_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/cover_crop_view.h"
#include "components/mine/creator_homepage_style.h"
#include "constants/theme/nuvo_css.h"
#include "pages/mine/cover_crop_source_page.h"
#include "platform/images/image_scaling.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/cover_crop_ratio.h"
#include "viewmodels/creator/cover_crop_view_model.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What the editor draws: the picture at most this wide or high (the cut itself reads the whole picture).
constexpr int kPreviewSide = 1600;

} // namespace

CoverCropPage::CoverCropPage(CoverCropRequest request, std::unique_ptr<CoverCropViewModel> viewModel,
    QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
    , m_toSettings(request.toSettings)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    setObjectName(QStringLiteral("cover-crop-page"));

    auto *bar = new QWidget;
    bar->setFixedHeight(s.appBarHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(s.rowGap, 0, s.rowGap, 0);
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("cover-crop-back"));
    back->setToolTip(QStringLiteral("返回"));
    back->setAutoRaise(true);
    back->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronLeft, s.cropInk, s.iconSize + 4));
    connect(back, &QToolButton::clicked, this, [this] {
        // No leaving while a cut is processed. Setting m_closed makes render() ignore a result
        // that arrives afterwards.
        if (!m_closed && !m_viewModel->state().processing) {
            m_closed = true;
            if (m_navigation)
                m_navigation->leave(this);
        }
    });
    barRow->addWidget(back);
    auto *title = new NuvoLabel(QStringLiteral("裁剪封面"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(s.cardTitle.font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.cropInk)));
    barRow->addWidget(title, 1);
    m_done = new QPushButton(QStringLiteral("完成"));
    m_done->setObjectName(QStringLiteral("cover-crop-done"));
    m_done->setFlat(true);
    m_done->setFont(s.body.font);
    m_done->setCursor(Qt::PointingHandCursor);
    m_done->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(nuvoCssColor(s.cropInk), nuvoCssColor(s.muted)));
    connect(m_done, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->finish(m_editor->cropRect())); });
    barRow->addWidget(m_done);
    // The page's own bar over the dark crop background.
    NuvoScreenFrameOptions frameOptions;
    frameOptions.bar = NuvoScreenFrameOptions::Bar::custom;
    frameOptions.topBar = bar;
    frameOptions.background = s.cropBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);

    m_editor = new CoverCropView;
    // QBuffer works on a pointer to a QByteArray, so the bytes need a local that outlives the
    // reader. Decoding ends within the constructor, which makes locals sufficient.
    QByteArray bytes = request.picture;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked for before decoding; it is invalid when the format cannot tell its size, and then the
    // picture is read in full.
    const QSize pictureSize = reader.size();
    // Only larger pictures are reduced: 4000 by 3000 becomes 1600 by 1200, while 1600 by 900 is
    // read as it is.
    const QImage preview = pictureSize.isValid() && std::max(pictureSize.width(), pictureSize.height()) > kPreviewSide
        ? ImageScaling::read(reader, pictureSize.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio))
        : reader.read();
    // Gives the editor its starting ratio; render() does not set one while m_shownRatio is still
    // empty.
    m_editor->setRatio(CoverCropRatio::valueOf(m_viewModel->state().ratio));
    // An undecodable picture gives a null image and is not passed on. Otherwise the editor gets
    // the full dimensions with the preview, for example 4000 by 3000 beside a 1600 by 1200 image.
    if (!preview.isNull())
        m_editor->setPicture(preview, pictureSize.isValid() ? pictureSize : preview.size());
    frame->setBody(m_editor);

    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("cover-crop-ratios"));
    strip->setFixedHeight(s.chipStripHeight);
    auto *chips = new QHBoxLayout(strip);
    chips->setContentsMargins(s.chipStripSide, s.chipStripVertical, s.chipStripSide, s.chipStripVertical);
    chips->setSpacing(s.chipGap);
    for (const CoverCropRatio &ratio : CoverCropRatio::all()) {
        auto *chip = new QPushButton(ratio.key);
        chip->setObjectName(QStringLiteral("cover-crop-ratio-") + ratio.key);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(s.small.font);
        chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 14px;"
                                           " padding: 4px 10px; background: transparent; }"
                                           "QPushButton:checked { background: %2; border-color: %2; }")
                                .arg(nuvoCssColor(s.cropInk), nuvoCssColor(s.brand)));
        const QString key = ratio.key;
        // A click toggles a checkable button before this runs, so pressing the selected chip would
        // switch it off. Rendering at once sets the checks back to the state, even if the ratio
        // stays the same.
        connect(chip, &QPushButton::clicked, this, [this, key] {
            m_viewModel->chooseRatio(key);
            render(m_viewModel->state());
        });
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch();
    frame->setBottomBar(strip);
    // Comes last because render() uses m_done, m_editor and m_chips.
    m_viewModel->subscribe(this, [this](const CoverCropState &state) { render(state); });
}

CoverCropPage::~CoverCropPage() = default;

// With m_toSettings the settings location replaces this page, otherwise the page is popped; the
// cover goes along either way. Without a navigation the call does nothing.
void CoverCropPage::finish(const QVariant &cover)
{
    if (!m_navigation)
        return;
    if (m_toSettings)
        m_navigation->replaceIfCurrent(this, QString::fromLatin1(CoverCropSourcePage::kSettingsLocation), cover);
    else
        m_navigation->popIfCurrent(this, cover);
}

void CoverCropPage::render(const CoverCropState &state)
{
    // The serial, not the text, tells messages apart: repeated renders show one toast, and the
    // same text under a new serial shows again.
    if (state.messageSerial != m_shownMessage) {
        m_shownMessage = state.messageSerial;
        NuvoToast::show(this, state.message);
    }
    m_done->setEnabled(!state.processing);
    // Matching by text works because the chips are labelled with ratio.key; a different label
    // would break the selection.
    for (QAbstractButton *chip : m_chips)
        chip->setChecked(chip->text() == state.ratio);
    if (state.ratio != m_shownRatio) {
        // A new ratio starts the frame again from the picture rectangle.
        if (!m_shownRatio.isEmpty())
            m_editor->setRatio(CoverCropRatio::valueOf(state.ratio));
        m_shownRatio = state.ratio;
    }
    if (state.result && !m_closed) {
        // Set before finish(), so a later render with the result still in the state does not
        // navigate a second time.
        m_closed = true;
        finish(QVariant::fromValue(*state.result));
    }
}
