/*
 * Opens a full-screen overlay over the window when the wrapped child is clicked. open() picks the
 * picture (the builder's widget, or a network image for m_imageUrl), puts it in a zoom and pan
 * view, adds a toolbar if a save callback is set, and hands both to a PreviewOverlay. A tap on the
 * picture, the close button and a changed address all end in close(). A save may outlive the
 * overlay, so m_saving belongs to the preview and updateSaveButton() copies it to whichever
 * overlay is open.
 */
#include "components/common/nuvo_image_preview.h"

#include "async/fire_and_forget.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_image_style.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_overlay.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_viewer_button.h"
#include "components/common/nuvo_zoom_pan_view.h"
#include "constants/theme/nuvo_css.h"
#include "platform/images/image_loader.h"
#include "utils/text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The full-screen layer: black, the picture (or the caller's view) filling it, the optional toolbar on top.
// Clicks anywhere but on the toolbar close it (NuvoOverlay treats everything outside contentRect() as
// barrier).
class PreviewOverlay final : public NuvoOverlay {
public:
    // Takes both widgets as children; toolbar may be null, picture may not.
    PreviewOverlay(QWidget *anchor, QWidget *picture, QWidget *toolbar)
        : NuvoOverlay(anchor, NuvoImageStyle::standard().viewerBackground)
        , m_picture(picture)
        , m_toolbar(toolbar)
    {
        setObjectName(QStringLiteral("nuvo-image-preview-overlay"));
        picture->setParent(this);
        if (toolbar)
            toolbar->setParent(this);
    }

protected:
    // Without a toolbar the rectangle is empty, so the whole layer counts as barrier.
    [[nodiscard]] QRect contentRect() const override { return m_toolbar ? m_toolbar->geometry() : QRect(); }
    void layoutContent() override
    {
        if (m_picture)
            m_picture->setGeometry(rect());
        if (m_toolbar) {
            m_toolbar->setGeometry(0, 0, width(), m_toolbar->sizeHint().height());
            // The picture covers the whole layer, so the toolbar has to be stacked above it to be
            // seen and clicked.
            m_toolbar->raise();
        }
    }

private:
    QPointer<QWidget> m_picture;
    QPointer<QWidget> m_toolbar;
};

// The box takes over inner through its layout but has no parent itself; the caller must give it
// one.
QWidget *centredOn(QWidget *inner)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(inner, 0, Qt::AlignCenter);
    return box;
}

} // namespace

NuvoImagePreview::NuvoImagePreview(QWidget *child, QString imageUrl, QWidget *parent)
    : QWidget(parent)
    , m_imageUrl(std::move(imageUrl))
{
    setObjectName(QStringLiteral("nuvo-image-preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        // Mouse events pass through the child to this widget, whose mouseReleaseEvent opens the
        // preview.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(child);
    }
    setCursor(Qt::PointingHandCursor);
}

void NuvoImagePreview::setImageUrl(const QString &imageUrl)
{
    if (imageUrl == m_imageUrl)
        return;
    m_imageUrl = imageUrl;
    // An open overlay still shows the old address.
    close();
}

void NuvoImagePreview::setPreviewBuilder(std::function<QWidget *()> builder)
{
    m_previewBuilder = std::move(builder);
}

// Whether there is a toolbar is settled in open(), so a callback set while the preview is showing
// adds none until it opens again.
void NuvoImagePreview::setOnSave(std::function<QCoro::Task<void>()> onSave, QString saveLabel)
{
    m_onSave = std::move(onSave);
    m_saveLabel = std::move(saveLabel);
}

void NuvoImagePreview::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the widget before release does not open it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void NuvoImagePreview::open()
{
    // Needs something to show: a builder makes up for a blank address.
    if (m_overlay || (Text::isBlank(m_imageUrl) && !m_previewBuilder))
        return;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    const NuvoImageStyle &style = NuvoImageStyle::standard();

    QWidget *picture = nullptr;
    if (m_previewBuilder) {
        picture = m_previewBuilder();
    } else {
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Contain;
        options.fadeInMs = style.viewerFadeInMs;
        options.fadeOutMs = style.viewerFadeOutMs;
        auto *image = new NuvoNetworkImage(options);
        image->setObjectName(QStringLiteral("nuvo-image-preview-picture"));
        // The picture has no parent yet: it would not find the loader of this window by itself.
        image->setLoader(m_loader ? m_loader.data() : ImageLoaderScope::loaderFor(this));
        image->setPlaceholder(centredOn(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.viewerForeground)));
        auto *failed = new NuvoLabel(kFailedText);
        failed->setObjectName(QStringLiteral("nuvo-image-preview-failed"));
        failed->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.viewerForeground)));
        image->setErrorWidget(centredOn(failed));
        image->setUrl(m_imageUrl);
        picture = image;
    }

    // The picture zooms and pans; a tap on it closes the preview as a tap on the black around it does.
    auto *viewer = new NuvoZoomPanView(picture);
    connect(viewer, &NuvoZoomPanView::tapped, this, &NuvoImagePreview::close);
    connect(viewer, &NuvoZoomPanView::saveGesture, this, [this] {
        // Checked when the gesture comes, since this connection is made without a save callback
        // too.
        if (m_onSave)
            fireAndForget(save());
    });

    QWidget *toolbar = nullptr;
    if (m_onSave) {
        toolbar = new QWidget;
        toolbar->setObjectName(QStringLiteral("nuvo-image-preview-toolbar"));
        toolbar->setAttribute(Qt::WA_StyledBackground);
        // The id selector keeps this background off the buttons inside.
        toolbar->setStyleSheet(QStringLiteral("QWidget#nuvo-image-preview-toolbar { background-color: %1; }")
                                   .arg(m_shadedToolbar ? nuvoCssColor(style.viewerToolbarShaded) : QStringLiteral("transparent")));
        auto *row = new QHBoxLayout(toolbar);
        row->setContentsMargins(style.toolbarHorizontalPadding, 0, style.toolbarHorizontalPadding, 0);
        auto *closeButton = new NuvoViewerButton(NuvoIconShape::Close, QStringLiteral("关闭"), toolbar);
        connect(closeButton, &QToolButton::clicked, this, &NuvoImagePreview::close);
        row->addWidget(closeButton);
        row->addStretch(1);
        // Left without text here; updateSaveButton() finds it by its object name and labels it.
        auto *saveButton = new QPushButton(toolbar);
        saveButton->setObjectName(QStringLiteral("nuvo-image-preview-save"));
        saveButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                                      .arg(nuvoCssColor(style.viewerForeground)));
        connect(saveButton, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
        row->addWidget(saveButton);
    }
    m_overlay = new PreviewOverlay(this, viewer, toolbar);
    // Needs m_overlay set. A save begun in an earlier opening may still be running, and then the
    // new button starts disabled with the saving label.
    updateSaveButton();
    fireAndForget(m_overlay->result());
}

void NuvoImagePreview::close()
{
    if (m_overlay)
        m_overlay->finish(std::nullopt);
    // Cleared by hand so that isOpen() is false and open() works right away, whenever the overlay
    // object itself is deleted.
    m_overlay = nullptr;
}

QCoro::Task<void> NuvoImagePreview::save()
{
    if (m_saving || !m_onSave)
        co_return;
    QPointer<NuvoImagePreview> self(this);
    m_saving = true;
    updateSaveButton();
    // Reset before a failure travels on, and only while the view still exists.
    const auto reset = qScopeGuard([self] {
        if (!self)
            return;
        self->m_saving = false;
        self->updateSaveButton();
    });
    // setOnSave() or the end of this view could destroy m_onSave during the await, and with it the
    // captures a coroutine lambda is still using; the copy lives in this coroutine.
    auto onSave = m_onSave;
    co_await onSave();
}

void NuvoImagePreview::updateSaveButton()
{
    if (!m_overlay)
        return;
    // An overlay opened without a save callback has no such button.
    if (auto *button = m_overlay->findChild<QPushButton *>(QStringLiteral("nuvo-image-preview-save"))) {
        button->setText(m_saving ? kSavingLabel : (m_saveLabel.isEmpty() ? kDefaultSaveLabel : m_saveLabel));
        button->setEnabled(!m_saving);
    }
}
