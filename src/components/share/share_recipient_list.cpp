/*
 * Switches one picker tab between three stacked pages and turns clicks into signals. setContent()
 * picks the page and hands the rows to the model, which the delegate then paints. A click on a row
 * goes through activate(), which either selects the recipient or asks for the groups again; the
 * retry button has its own signal. One interactive flag gates all of these signals, and the owner
 * answers them, since nothing is fetched here except avatar pictures.
 */
#include "components/share/share_recipient_list.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_label.h"
#include "components/messages/message_timeline_images.h"
#include "platform/images/image_loader.h"
#include "components/share/share_picker_style.h"
#include "components/share/share_recipient_delegate.h"
#include "components/share/share_recipient_list_model.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

ShareRecipientList::ShareRecipientList(QWidget *parent)
    : QWidget(parent)
{
    const SharePickerStyle &style = SharePickerStyle::standard();
    setObjectName(QStringLiteral("share-recipient-list"));
    // setContent() addresses the pages by number, so they must be added in this order: label 0,
    // retry 1, rows 2. The first page added is the current one, which fits the initial loading
    // phase.
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto *labelPage = new QWidget(this);
    auto *labelColumn = new QVBoxLayout(labelPage);
    m_label = new NuvoLabel(kLoadingText, labelPage);
    m_label->setObjectName(QStringLiteral("share-recipient-state"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(style.note.font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.note.color)));
    labelColumn->addWidget(m_label, 0, Qt::AlignCenter);
    m_stack->addWidget(labelPage);

    auto *retryPage = new QWidget(this);
    auto *retryColumn = new QVBoxLayout(retryPage);
    m_retry = new QPushButton(kRetryText, retryPage);
    m_retry->setObjectName(QStringLiteral("share-recipient-retry"));
    NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Text);
    retryColumn->addWidget(m_retry, 0, Qt::AlignCenter);
    m_stack->addWidget(retryPage);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_interactive)
            Q_EMIT retryRequested();
    });

    m_model = new ShareRecipientListModel(this);
    m_delegate = new ShareRecipientDelegate(this);
    m_images = new MessageTimelineImages(this);
    m_delegate->setImages(m_images);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("share-recipient-rows"));
    m_list->setModel(m_model);
    // The view does not take ownership of its delegate or model; both live as children of this
    // widget.
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_stack->addWidget(m_list);
    // The whole viewport is repainted when a picture arrives, so the delegate asks for it again
    // and finds it, whichever rows use it.
    connect(m_images, &MessageTimelineImages::pictureReady, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The clicked signal carries no position, so the cursor is read and mapped to the
        // viewport, the coordinates visualRect() uses.
        const QPoint at = m_list->viewport()->mapFromGlobal(QCursor::pos());
        activate(index.row(), ShareRecipientDelegate::reloadRect(m_list->visualRect(index)).contains(at));
    });
}

ShareRecipientList::~ShareRecipientList() = default;

void ShareRecipientList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Looked up when shown and not in the constructor; if none was found, the next show tries
    // again, and a loader already set is kept.
    if (!m_images->loader())
        m_images->setLoader(ImageLoaderScope::loaderFor(this));
}

void ShareRecipientList::setContent(const ShareRecipientListContent &content)
{
    m_content = content;
    switch (content.phase) {
    case ShareRecipientListContent::Phase::loading:
        m_label->setText(kLoadingText);
        m_stack->setCurrentIndex(0);
        break;
    case ShareRecipientListContent::Phase::error:
        m_stack->setCurrentIndex(1);
        break;
    case ShareRecipientListContent::Phase::ready:
        m_model->setRows(content.rows);
        // An empty result shares the label page with the loading text, so each of the two cases
        // sets its own text before showing it.
        if (content.rows.isEmpty()) {
            m_label->setText(content.emptyText);
            m_stack->setCurrentIndex(0);
        } else {
            m_stack->setCurrentIndex(2);
        }
        break;
    }
}

void ShareRecipientList::setInteractive(bool interactive)
{
    // The flag is needed beside the disabled widgets because activate() is public and can be
    // called without a click.
    m_interactive = interactive;
    m_retry->setEnabled(interactive);
    m_list->setEnabled(interactive);
}

void ShareRecipientList::activate(int row, bool onReloadIcon)
{
    // Also turns away an invalid index, whose row is -1.
    if (!m_interactive || row < 0 || row >= m_model->rows().size())
        return;
    const ChatShareRecipient &recipient = m_model->rows().at(row).recipient;
    // Checked before the icon flag: on a usable row the same spot holds the chevron, and a click
    // there selects like anywhere else.
    if (recipient.isValid()) {
        Q_EMIT selected(recipient);
        return;
    }
    // An unusable person does nothing, and an unusable group reacts only on its icon. The signal
    // names no group, as the request covers the groups together.
    if (onReloadIcon && recipient.key.kind == ImConversationKind::Group)
        Q_EMIT reloadGroupsRequested();
}
