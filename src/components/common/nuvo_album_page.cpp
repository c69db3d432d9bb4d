/*
 * Shows one picture in a zoom viewer and turns the viewer's gestures into signals for closing,
 * saving and swiping. build() makes the viewer, the image and its loading and failure views in one
 * go, and the retry button runs it again. The URL, the loader and the retry count carry over a
 * rebuild, but image() and viewer() return new objects and must be called again after one.
 */
#include "components/common/nuvo_album_page.h"

#include "components/common/nuvo_image_style.h"
#include "components/common/nuvo_label.h"
#include "platform/images/image_loader.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_zoom_pan_view.h"
#include "constants/theme/nuvo_css.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

NuvoAlbumPage::NuvoAlbumPage(QString url, ImageLoader *loader, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_loader(loader)
{
    setObjectName(QStringLiteral("nuvo-album-page"));
    build();
}

void NuvoAlbumPage::build()
{
    const NuvoImageStyle &style = NuvoImageStyle::standard();
    // A retry starts afresh, unzoomed.
    delete m_viewer.data();
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Contain;
    options.cacheWidth = options.cacheHeight = style.albumDecodeSize;
    options.maxDiskWidth = options.maxDiskHeight = style.albumDecodeSize;
    options.directDecode = true;
    m_image = new NuvoNetworkImage(options);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_viewer = new NuvoZoomPanView(m_image, this);
    connect(m_viewer, &NuvoZoomPanView::tapped, this, &NuvoAlbumPage::tapped);
    connect(m_viewer, &NuvoZoomPanView::saveGesture, this, &NuvoAlbumPage::saveRequested);
    connect(m_viewer, &NuvoZoomPanView::dragged, this, [this](QPointF start, QPointF end, qreal from, qreal to) {
        // A step of 0 emits nothing, so listeners of swiped() only get a non-zero step.
        if (const int step = AlbumSwipe { start, end, from, to, false }.step())
            Q_EMIT swiped(step);
    });
    // The loader is a guarded pointer: if it was destroyed before a retry, the new image is built
    // without setting one.
    if (m_loader)
        m_image->setLoader(m_loader);

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.viewerForeground), 0, Qt::AlignCenter);
    m_image->setPlaceholder(loading);

    auto *failure = new QWidget;
    auto *column = new QVBoxLayout(failure);
    column->setContentsMargins(style.albumFailurePadding, style.albumFailurePadding, style.albumFailurePadding,
        style.albumFailurePadding);
    column->setSpacing(style.albumFailureGap);
    column->addStretch(1);
    auto *text = new NuvoLabel(kFailedText, failure);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.viewerForeground)));
    column->addWidget(text);
    auto *retry = new QPushButton(kRetryText, failure);
    retry->setMinimumSize(style.albumButtonSize, style.albumButtonSize);
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                             .arg(nuvoCssColor(style.viewerForeground)));
    // The rebuild waits for the event loop, as build() deletes the viewer and a button must not be
    // destroyed inside its own click. With the page as context, the call is dropped if the page
    // goes first.
    connect(retry, &QPushButton::clicked, this, [this] {
        ++m_retryCount;
        // The button belongs to the image being replaced.
        QTimer::singleShot(0, this, &NuvoAlbumPage::build);
    });
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    m_image->setErrorWidget(failure);

    m_viewer->setGeometry(rect());
    // On a retry the page is already on screen, and Qt keeps a child added then hidden until it is
    // shown.
    m_viewer->show();
    // Comes last, so the loader, placeholder and error view are in place before the image gets its
    // URL.
    m_image->setUrl(m_url);
}

void NuvoAlbumPage::setZoom(qreal zoom)
{
    if (m_viewer)
        m_viewer->zoomTo(zoom);
}

void NuvoAlbumPage::resizeEvent(QResizeEvent *)
{
    // No layout manages the viewer, so its size has to follow the page by hand.
    if (m_viewer)
        m_viewer->setGeometry(rect());
}
