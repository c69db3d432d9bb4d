#include "components/common/nuvo_album_page.h"

#include "components/common/nuvo_image_style.h"
#include "platform/images/image_loader.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_spinner.h"
#include "constants/theme/nuvo_css.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Below this a press and release is a tap, not a drag.
constexpr qreal kTapSlop = 8;

} // namespace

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
    delete m_image.data();
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Contain;
    options.cacheWidth = options.cacheHeight = style.albumDecodeSize;
    options.maxDiskWidth = options.maxDiskHeight = style.albumDecodeSize;
    options.directDecode = true;
    m_image = new NuvoNetworkImage(options, this);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents, false);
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
    auto *text = new QLabel(kFailedText, failure);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.viewerForeground)));
    column->addWidget(text);
    auto *retry = new QPushButton(kRetryText, failure);
    retry->setMinimumSize(style.albumButtonSize, style.albumButtonSize);
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                             .arg(nuvoCssColor(style.viewerForeground)));
    connect(retry, &QPushButton::clicked, this, [this] {
        ++m_retryCount;
        // The button belongs to the image being replaced.
        QTimer::singleShot(0, this, &NuvoAlbumPage::build);
    });
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    m_image->setErrorWidget(failure);

    m_image->setGeometry(rect());
    m_image->show();
    m_image->setUrl(m_url);
}

void NuvoAlbumPage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        Q_EMIT saveRequested();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_swipe = AlbumSwipe { event->position(), event->position(), m_zoom, m_zoom, false };
}

void NuvoAlbumPage::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        m_swipe.last = event->position();
}

void NuvoAlbumPage::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_swipe.last = event->position();
    m_swipe.zoomAtEnd = m_zoom;
    const QPointF d = m_swipe.last - m_swipe.start;
    if (std::abs(d.x()) < kTapSlop && std::abs(d.y()) < kTapSlop) {
        Q_EMIT tapped();
        return;
    }
    if (const int step = m_swipe.step())
        Q_EMIT swiped(step);
}

void NuvoAlbumPage::resizeEvent(QResizeEvent *)
{
    if (m_image)
        m_image->setGeometry(rect());
}
