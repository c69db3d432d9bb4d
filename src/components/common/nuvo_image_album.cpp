/*
 * Shows one picture at a time from a list, with a counter, paging buttons, keyboard control and
 * saving. The current index is the shared state: buttons, arrow keys and swipes change it through
 * movePage, and showPage then rebuilds the label, the button visibility and the page widget from
 * it. Close and save requests, from the page or the keyboard, end in the callbacks held in the
 * options. Saving is a coroutine, so the album may page on or be destroyed before it finishes.
 */
#include "components/common/nuvo_image_album.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "platform/images/image_loader.h"
#include "components/common/nuvo_album_page.h"
#include "components/common/nuvo_image_style.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_viewer_button.h"
#include "constants/theme/nuvo_css.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>

NuvoImageAlbum::NuvoImageAlbum(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    const NuvoImageStyle &style = NuvoImageStyle::standard();
    setObjectName(QStringLiteral("nuvo-image-album"));
    setFocusPolicy(Qt::StrongFocus);
    // The first image with a matching id wins. Without a match the index stays 0, so the album
    // opens on the first picture.
    for (qsizetype i = 0; i < m_options.images.size(); ++i) {
        if (m_options.images.at(i).id == m_options.initialId) {
            m_index = int(i);
            break;
        }
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(style.albumTopRowPadding, 0, style.albumTopRowPadding, 0);
    auto *close = new NuvoViewerButton(NuvoIconShape::Close, QStringLiteral("关闭"), this);
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_options.onClose)
            m_options.onClose();
    });
    top->addWidget(close);
    m_label = new NuvoLabel(this);
    m_label->setObjectName(QStringLiteral("nuvo-album-label"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.viewerForeground)));
    top->addWidget(m_label, 1);
    // Keeps the label centred against the close button.
    top->addSpacing(style.albumButtonSize);
    column->addLayout(top);

    m_pager = new QWidget(this);
    auto *grid = new QGridLayout(m_pager);
    grid->setContentsMargins(0, 0, 0, 0);
    m_previous = new NuvoViewerButton(NuvoIconShape::ChevronLeft, QStringLiteral("上一张"), m_pager);
    m_next = new NuvoViewerButton(NuvoIconShape::ChevronRight, QStringLiteral("下一张"), m_pager);
    connect(m_previous, &QToolButton::clicked, this, [this] { movePage(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { movePage(1); });
    grid->addWidget(m_previous, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_next, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    // The middle column takes all spare width, which keeps the two buttons at the outer edges.
    grid->setColumnStretch(1, 1);
    column->addWidget(m_pager, 1);
    // Must come last, because showPage uses the label, both buttons and the pager's grid layout.
    showPage();
}

void NuvoImageAlbum::setLoader(ImageLoader *loader)
{
    m_loader = loader;
    // The page built by the constructor got a null loader, and a page receives its loader only
    // when it is created, so the current one is rebuilt. Index and epoch stay as they are.
    showPage();
}

void NuvoImageAlbum::movePage(int step)
{
    const int target = m_index + step;
    // Paging does not wrap around. With three images at index 2, a step of 1 gives target 3 and
    // returns before index or epoch change.
    if (target < 0 || target >= m_options.images.size())
        return;
    m_index = target;
    ++m_pageEpoch;
    showPage();
}

void NuvoImageAlbum::showPage()
{
    // Every page change builds the page afresh: zoom and retries start over.
    delete m_page.data();
    const int total = int(m_options.images.size());
    const int n = m_index + 1;
    m_label->setText(QStringLiteral("%1/%2").arg(n).arg(total));
    m_label->setAccessibleName(QStringLiteral("第%1张，共%2张").arg(n).arg(total));
    // With three images, index 1 shows "2/3" and both buttons, index 0 hides the previous one and
    // index 2 the next one. A single image hides both.
    m_previous->setVisible(m_index >= 1);
    m_next->setVisible(m_index < total - 1);
    if (total == 0)
        return;
    const NuvoAlbumImage &image = m_options.images.at(m_index);
    m_page = new NuvoAlbumPage(image.url, m_loader, m_pager);
    m_page->setAccessibleName(QStringLiteral("第%1张图片，长按%2").arg(n).arg(m_options.saveLabel));
    auto *grid = static_cast<QGridLayout *>(m_pager->layout());
    // The page spans all three columns and so shares its cell area with the buttons. Lowering it
    // keeps them visible and clickable on top.
    grid->addWidget(m_page, 0, 0, 1, 3);
    m_page->lower();
    // The index is captured by value, so a swipe reported by a page that is no longer the current
    // one is ignored instead of paging a second time.
    const int shown = m_index;
    connect(m_page, &NuvoAlbumPage::tapped, this, [this] {
        if (m_options.onClose)
            m_options.onClose();
    });
    connect(m_page, &NuvoAlbumPage::saveRequested, this, [this] { fireAndForget(save()); });
    connect(m_page, &NuvoAlbumPage::swiped, this, [this, shown](int step) {
        if (shown == m_index)
            movePage(step);
    });
}

QCoro::Task<void> NuvoImageAlbum::save()
{
    if (m_saving || m_options.images.isEmpty())
        co_return;
    // The id is copied before the wait, so paging on during a save does not change which picture
    // is saved.
    const QString id = m_options.images.at(m_index).id;
    if (m_options.canSave && !m_options.canSave(id)) {
        NuvoToast::show(this, kCannotSaveText);
        co_return;
    }
    if (!m_options.onSave)
        co_return;
    // The album can be destroyed while the callback is awaited. The guard therefore goes through a
    // QPointer, and it resets the flag on normal return and on an exception alike.
    QPointer<NuvoImageAlbum> self(this);
    m_saving = true;
    const auto reset = qScopeGuard([self] {
        if (self)
            self->m_saving = false;
    });
    // The local copy lives in the coroutine frame, so the callable and its captures outlive the
    // album's options if the album goes away during the wait.
    auto onSave = m_options.onSave;
    co_await onSave(id);
}

void NuvoImageAlbum::keyPressEvent(QKeyEvent *event)
{
    const bool commandS = event->key() == Qt::Key_S
        && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (event->key() == Qt::Key_Escape) {
        if (m_options.onClose)
            m_options.onClose();
    } else if (event->key() == Qt::Key_Left) {
        movePage(-1);
    } else if (event->key() == Qt::Key_Right) {
        movePage(1);
    } else if (commandS) {
        fireAndForget(save());
    } else {
        // Other keys go to the base class and skip the accept below, so a parent widget can still
        // handle them. Arrow keys are accepted even at the first or last picture.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void NuvoImageAlbum::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), NuvoImageStyle::standard().viewerBackground);
}

void NuvoImageAlbum::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Taking focus on every show lets the keys work without a click on the album first.
    setFocus(Qt::OtherFocusReason);
}
