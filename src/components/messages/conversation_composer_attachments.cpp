// The desktop attachment flows of the composer: the menu and panel, picking, dropping, staging, sending.
#include "components/messages/conversation_composer.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_popup_menu_button.h"
#include "components/messages/conversation_composer_icons.h"
#include "components/messages/conversation_composer_style.h"
#include "components/messages/desktop_attachment_preview.h"
#include "components/messages/desktop_attachment_rules.h"
#include "models/im/im_media_draft.h"
#include "services/im/im_attachment_picker.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum DesktopAttachmentAction { kDesktopGalleryAction = 0, kDesktopFileAction = 1 };

const QString kImageAttachmentLabel = QStringLiteral("图片");
const QString kFileAttachmentLabel = QStringLiteral("文件");

QCoro::Task<void> releasePickedImage(std::shared_ptr<ImAttachmentPicker> picker, ImBinarySource source)
{
    picker->releasePicked(source);
    co_return;
}

} // namespace

void ConversationComposer::buildAttachmentMenu()
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    m_attachButton = new NuvoPopupMenuButton(m_inputFrame->parentWidget());
    m_attachButton->setObjectName(QStringLiteral("im_desktop_attachment_menu_button"));
    m_attachButton->setToolTip(QStringLiteral("添加附件"));
    m_attachButton->setAccessibleName(QStringLiteral("添加附件"));
    m_attachButton->setIcon(ConversationComposerIcons::icon(ComposerIconShape::Plus, style.icon, style.iconSize, style.iconDisabled));
    m_attachButton->setIconSize(QSize(style.iconSize, style.iconSize));
    m_attachButton->setFixedSize(style.attachButtonSize, style.attachButtonSize);
    m_attachButton->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %2px; background: %3; }")
                                      .arg(style.inputBorder.name(), QString::number(style.attachButtonSize / 2),
                                          style.background.name()));
    m_attachButton->setMenuMinimumWidth(style.attachmentMenuWidth);
    m_attachButton->setMenuMaximumWidth(style.attachmentMenuWidth);
    // The menu opens above the button: from its bottom-left corner up by the button, the gap and two rows.
    const QPoint offset = style.attachmentMenuOffset;
    m_attachButton->setMenuOffset(QPoint(offset.x(),
        offset.y() - style.attachButtonSize - 2 * style.attachmentMenuRowHeight - 1));
    m_attachButton->setItemBuilder([this] {
        const ConversationComposerStyle &s = ConversationComposerStyle::standard();
        return QList<NuvoPopupMenuButton::Entry> {
            { kDesktopGalleryAction, kImageAttachmentLabel,
                NuvoIcons::icon(NuvoIconShape::Landscape, s.icon, s.iconSize), m_imagesEnabled },
            { kDesktopFileAction, kFileAttachmentLabel,
                ConversationComposerIcons::icon(ComposerIconShape::Document, s.icon, s.iconSize), m_filesEnabled },
        };
    });
    connect(m_attachButton, &NuvoPopupMenuButton::selected, this,
        [this](const QVariant &value) { selectDesktopAttachment(value.toInt()); });
}

void ConversationComposer::selectDesktopAttachment(int action)
{
    if (action > kDesktopGalleryAction)
        fireAndForget(pickFile());
    else
        fireAndForget(pickImage(ImImagePickSource::gallery));
}

QWidget *ConversationComposer::buildAttachmentPanel()
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    auto *panel = new QWidget(m_panelSlot);
    panel->setObjectName(QStringLiteral("im_attachment_panel"));
    auto *row = new QHBoxLayout(panel);
    row->setSpacing(style.attachmentActionGap);
    const auto addAction = [&](const char *key, const QString &label, const QIcon &icon, bool enabled, auto onClick) {
        auto *button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(key));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setText(label);
        button->setIcon(icon);
        button->setIconSize(QSize(style.attachmentActionSize, style.attachmentActionSize));
        button->setAutoRaise(true);
        button->setEnabled(enabled);
        button->setStyleSheet(style.attachmentActionLabel.styleSheet());
        connect(button, &QToolButton::clicked, this, onClick);
        row->addWidget(button, 1);
    };
    addAction("im_gallery_action", QStringLiteral("照片"), NuvoIcons::icon(NuvoIconShape::Landscape, style.icon, style.attachmentActionSize),
        m_imagesEnabled, [this] { fireAndForget(pickImage(ImImagePickSource::gallery)); });
    addAction("im_camera_action", QStringLiteral("拍照"), NuvoIcons::icon(NuvoIconShape::Camera, style.icon, style.attachmentActionSize),
        m_imagesEnabled, [this] { fireAndForget(pickImage(ImImagePickSource::camera)); });
    addAction("im_file_action", QStringLiteral("文件"),
        ConversationComposerIcons::icon(ComposerIconShape::Document, style.icon, style.attachmentActionSize), m_filesEnabled,
        [this] { fireAndForget(pickFile()); });
    m_panelSlot->layout()->addWidget(panel);
    watchKeys(panel);
    return panel;
}

bool ConversationComposer::acceptsSource(const ImBinarySource &source, bool isImage)
{
    const std::optional<QString> rejection = isImage
        ? DesktopAttachmentRules::rejection(source, kImageAttachmentLabel, m_config.imageMaxBytes)
        : DesktopAttachmentRules::rejection(source, kFileAttachmentLabel, m_config.fileMaxBytes);
    if (rejection)
        Q_EMIT messageRequested(*rejection);
    return !rejection;
}

QCoro::Task<void> ConversationComposer::pickImage(ImImagePickSource source)
{
    if (!m_imagesEnabled || m_sending || !m_attachmentPicker)
        co_return;
    QPointer<ConversationComposer> self(this);
    const std::shared_ptr<ImAttachmentPicker> picker = m_attachmentPicker;
    const ImMessageConfig config = m_config;
    try {
        QCoro::Task<std::optional<ImBinarySource>> pick = picker->pickImage(this, source, config);
        const std::optional<ImBinarySource> picked = co_await std::move(pick);
        if (!picked)
            co_return;
        // A scaled copy is the picker's to remove once the draft is dropped or its message sent.
        if (!self || !acceptsSource(*picked, true))
            picker->releasePicked(*picked);
        else
            stageDesktopAttachment(*picked, true, [picker, source = *picked] { return releasePickedImage(picker, source); });
    } catch (...) {
        // The desktop chooser has no permission failures; whatever fails here is the chooser itself.
        if (self)
            Q_EMIT messageRequested(QStringLiteral("图片选择失败，请检查权限后重试"));
    }
}

QCoro::Task<void> ConversationComposer::pickFile()
{
    if (!m_filesEnabled || m_sending || !m_attachmentPicker)
        co_return;
    QPointer<ConversationComposer> self(this);
    const std::shared_ptr<ImAttachmentPicker> picker = m_attachmentPicker;
    try {
        QCoro::Task<std::optional<ImBinarySource>> pick = picker->pickFile(this);
        const std::optional<ImBinarySource> picked = co_await std::move(pick);
        if (!self || !picked)
            co_return;
        // A file picked here is sent as a file, whatever its type.
        if (acceptsSource(*picked, false))
            stageDesktopAttachment(*picked, false);
    } catch (...) {
        if (self)
            Q_EMIT messageRequested(QStringLiteral("文件选择失败，请稍后重试"));
    }
}

void ConversationComposer::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_enabled || m_sending || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dragging = true;
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->show();
    m_dropOverlay->raise();
}

void ConversationComposer::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_dragging = false;
    m_dropOverlay->hide();
}

void ConversationComposer::dropEvent(QDropEvent *event)
{
    m_dragging = false;
    m_dropOverlay->hide();
    event->acceptProposedAction();
    handleDesktopDrop(event->mimeData()->urls());
}

void ConversationComposer::handleDesktopDrop(const QList<QUrl> &urls)
{
    if (!m_enabled || m_sending)
        return;
    if (urls.size() != 1) {
        Q_EMIT messageRequested(QStringLiteral("一次只能拖入一个文件"));
        return;
    }
    const QUrl &url = urls.first();
    const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : QString());
    if (url.isLocalFile() && info.isDir()) {
        Q_EMIT messageRequested(QStringLiteral("暂不支持拖入文件夹，请选择单个文件"));
        return;
    }
    // Linux has no security-scoped bookmarks: a dropped path is readable as it is, or the drop failed.
    if (!url.isLocalFile() || !info.isFile() || !info.isReadable()) {
        Q_EMIT messageRequested(QStringLiteral("拖入文件失败，请重新尝试"));
        return;
    }
    const ImBinarySource source { info.fileName(), info.size(), info.absoluteFilePath() };
    const bool isImage = DesktopAttachmentRules::isImageFileName(source.name);
    if (acceptsSource(source, isImage))
        stageDesktopAttachment(source, isImage);
}

void ConversationComposer::stageDesktopAttachment(
    const ImBinarySource &source, bool isImage, std::function<QCoro::Task<void>()> onDiscard)
{
    const std::optional<DesktopAttachmentDraft> previous = m_desktopAttachment;
    m_panel = ImComposerPanel::none;
    m_desktopAttachment = DesktopAttachmentDraft { source, isImage, false, std::move(onDiscard) };
    if (m_preview) {
        // Deferred: the old preview may be the sender of the signal that led here.
        m_preview->hide();
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    refresh();
    // Released only after the new draft is on screen.
    if (previous)
        fireAndForget(previous->discard());
}

QCoro::Task<void> ConversationComposer::discardDesktopAttachment()
{
    if (!m_desktopAttachment)
        co_return;
    const DesktopAttachmentDraft draft = *m_desktopAttachment;
    m_desktopAttachment.reset();
    refresh();
    QCoro::Task<void> discard = draft.discard();
    co_await std::move(discard);
}

void ConversationComposer::sendDesktopAttachment()
{
    if (!m_desktopAttachment || m_sending)
        return;
    const DesktopAttachmentDraft draft = *m_desktopAttachment;
    const ImMediaDraft media(draft.isImage ? ImMessageKind::Image : ImMessageKind::File, draft.source, std::nullopt,
        draft.onDiscard ? ImMediaDraft::ReleaseSource(draft.onDiscard) : ImMediaDraft::ReleaseSource());
    QPointer<ConversationComposer> self(this);
    const bool accepted = m_submitMedia && m_submitMedia(media);
    if (!accepted || !self)
        return;
    // The page's media draft releases the source from here on.
    m_desktopAttachment.reset();
    refresh();
}

void ConversationComposer::refreshAttachmentPreview()
{
    if (!m_desktopAttachment) {
        if (m_preview) {
            m_preview->hide();
            m_preview->deleteLater();
            m_preview = nullptr;
        }
        m_previewHost->hide();
        return;
    }
    if (!m_preview) {
        m_preview = new DesktopAttachmentPreview(*m_desktopAttachment, m_previewHost);
        m_previewHost->layout()->addWidget(m_preview);
        connect(m_preview, &DesktopAttachmentPreview::sendRequested, this, &ConversationComposer::sendDesktopAttachment);
        connect(m_preview, &DesktopAttachmentPreview::removeRequested, this,
            [this] { fireAndForget(discardDesktopAttachment()); });
        watchKeys(m_preview);
    }
    m_preview->setSending(m_sending);
    m_previewHost->show();
}
