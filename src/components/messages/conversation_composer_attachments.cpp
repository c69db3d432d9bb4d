/*
 * Holds at most one staged attachment from selection to its end, which is either a discard or a
 * hand-over to the submit handler. Picks and drops both pass through acceptsSource and then stage,
 * which replaces the old draft and emits attachmentStaged. The preview is not built there:
 * refreshPreview brings it in line with m_staged and m_sending, so it has to run after either
 * changes. The coroutines can outlive this object, so after a wait they check a QPointer before
 * touching members.
 */
#include "components/messages/conversation_composer_attachments.h"

#include "async/fire_and_forget.h"
#include "components/messages/desktop_attachment_preview.h"
#include "components/messages/desktop_attachment_rules.h"
#include "models/im/im_media_draft.h"
#include "viewmodels/messages/conversation_composer_media.h"

#include <QFileInfo>
#include <QLayout>
#include <QWidget>

namespace {

// Both parameters are taken by value so that they live in the coroutine's own frame; the lambda
// that pickImage stores may be gone before the release has run.
QCoro::Task<void> releasePickedImage(std::shared_ptr<ConversationComposerMedia> media, ImBinarySource source)
{
    media->releasePicked(source);
    co_return;
}

} // namespace

// A null media is replaced by none(), so later code can read the size limits without a check of
// its own.
ConversationComposerAttachments::ConversationComposerAttachments(
    std::shared_ptr<ConversationComposerMedia> media, QWidget *dialogParent, QWidget *previewHost)
    : QObject(dialogParent)
    , m_media(media ? std::move(media) : ConversationComposerMedia::none())
    , m_dialogParent(dialogParent)
    , m_previewHost(previewHost)
{
}

bool ConversationComposerAttachments::hasPicker() const
{
    return m_media && m_media->canPick();
}

// m_staged is emptied before the release starts, and no signal is emitted: listeners are not
// called back into an object that is being destroyed.
ConversationComposerAttachments::~ConversationComposerAttachments()
{
    if (m_staged) {
        const DesktopAttachmentDraft draft = *m_staged;
        m_staged.reset();
        fireAndForget(draft.discard());
    }
}

// Returns true when no rule rejects the source. Otherwise the rejection text goes out through
// messageRequested, so callers must not report it again. Images and other files are measured
// against separate limits.
bool ConversationComposerAttachments::acceptsSource(const ImBinarySource &source, bool isImage)
{
    const std::optional<QString> rejection = isImage
        ? DesktopAttachmentRules::rejection(source, QStringLiteral("图片"), m_media->imageMaxBytes())
        : DesktopAttachmentRules::rejection(source, QStringLiteral("文件"), m_media->fileMaxBytes());
    if (rejection)
        Q_EMIT messageRequested(*rejection);
    return !rejection;
}

// Ends in a staged draft, a release of the picked source, or nothing at all when the user cancels.
// Failures become a message and do not leave the coroutine.
QCoro::Task<void> ConversationComposerAttachments::pickImage(ImImagePickSource source)
{
    if (m_sending || !hasPicker())
        co_return;
    QPointer<ConversationComposerAttachments> self(this);
    // This local copy keeps the media alive across the wait, so a picked source can still be
    // released if this object is destroyed while the dialog is open.
    const std::shared_ptr<ConversationComposerMedia> media = m_media;
    try {
        QCoro::Task<std::optional<ImBinarySource>> pick = media->pickImage(m_dialogParent, source);
        const std::optional<ImBinarySource> picked = co_await std::move(pick);
        if (!picked)
            co_return;
        // A scaled copy is the picker's to remove once the draft is dropped or its message sent.
        if (!self || !acceptsSource(*picked, true))
            media->releasePicked(*picked);
        else
            stage(*picked, true, [media, source = *picked] { return releasePickedImage(media, source); });
    } catch (...) {
        // The desktop chooser has no permission failures; whatever fails here is the chooser itself.
        if (self)
            Q_EMIT messageRequested(QStringLiteral("图片选择失败，请检查权限后重试"));
    }
}

// Works like pickImage but stages without a discard action, as nothing has to be released for a
// file chosen here.
QCoro::Task<void> ConversationComposerAttachments::pickFile()
{
    if (m_sending || !hasPicker())
        co_return;
    QPointer<ConversationComposerAttachments> self(this);
    const std::shared_ptr<ConversationComposerMedia> media = m_media;
    try {
        QCoro::Task<std::optional<ImBinarySource>> pick = media->pickFile(m_dialogParent);
        const std::optional<ImBinarySource> picked = co_await std::move(pick);
        if (!self || !picked)
            co_return;
        // A file picked here is sent as a file, whatever its type.
        if (acceptsSource(*picked, false))
            stage(*picked, false);
    } catch (...) {
        if (self)
            Q_EMIT messageRequested(QStringLiteral("文件选择失败，请稍后重试"));
    }
}

void ConversationComposerAttachments::handleDrop(const QList<QUrl> &urls)
{
    if (urls.size() != 1) {
        Q_EMIT messageRequested(QStringLiteral("一次只能拖入一个文件"));
        return;
    }
    // The order of the checks picks the message: a folder gets its own text before the general
    // test, which would turn it down as well. A URL that is not local gives an empty path and ends
    // at the general failure.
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
    // Unlike pickFile, a drop is classed by its file name, so a picture dropped here is staged as
    // an image and held to the image limit.
    const bool isImage = DesktopAttachmentRules::isImageFileName(source.name);
    if (acceptsSource(source, isImage))
        stage(source, isImage);
}

void ConversationComposerAttachments::stage(
    const ImBinarySource &source, bool isImage, std::function<QCoro::Task<void>()> onDiscard)
{
    // Copied before m_staged is overwritten, because its discard action is still needed at the
    // end.
    const std::optional<DesktopAttachmentDraft> previous = m_staged;
    m_staged = DesktopAttachmentDraft { source, isImage, false, std::move(onDiscard) };
    // Deferred: the old preview may be the sender of the signal that led here.
    dropPreview();
    Q_EMIT attachmentStaged();
    // Released only after the new draft is on screen.
    if (previous)
        fireAndForget(previous->discard());
}

// The draft is copied out and m_staged emptied before the signal, so listeners already see nothing
// staged and a second call during the release returns at once. After the signal only locals are
// used, so the wait does not depend on this object.
QCoro::Task<void> ConversationComposerAttachments::discard()
{
    if (!m_staged)
        co_return;
    const DesktopAttachmentDraft draft = *m_staged;
    m_staged.reset();
    Q_EMIT cleared();
    QCoro::Task<void> releasing = draft.discard();
    co_await std::move(releasing);
}

// The draft stays staged when there is no handler or the handler refuses, so the user can try
// again. On success m_staged is reset without calling discard, which would release the source
// while the message still needs it.
void ConversationComposerAttachments::send()
{
    if (!m_staged || m_sending)
        return;
    const DesktopAttachmentDraft draft = *m_staged;
    const ImMediaDraft media(draft.isImage ? ImMessageKind::Image : ImMessageKind::File, draft.source, std::nullopt,
        draft.onDiscard ? ImMediaDraft::ReleaseSource(draft.onDiscard) : ImMediaDraft::ReleaseSource());
    // The handler is outside code and may destroy this object, hence the check before any member
    // is touched again.
    QPointer<ConversationComposerAttachments> self(this);
    const bool accepted = m_submitMedia && m_submitMedia(media);
    if (!accepted || !self)
        return;
    // The page's media draft releases the source from here on.
    m_staged.reset();
    Q_EMIT cleared();
}

// Hidden at once because deleteLater only acts on a later turn of the event loop. Clearing the
// pointer lets refreshPreview build a new preview straight away.
void ConversationComposerAttachments::dropPreview()
{
    if (!m_preview)
        return;
    m_preview->hide();
    m_preview->deleteLater();
    m_preview = nullptr;
}

void ConversationComposerAttachments::refreshPreview()
{
    if (!m_previewHost)
        return;
    if (!m_staged) {
        dropPreview();
        m_previewHost->hide();
        return;
    }
    // The draft is passed to the preview only on creation; later calls just update the sending
    // state. That is why stage drops the old preview first: otherwise it would go on showing the
    // previous file.
    if (!m_preview) {
        m_preview = new DesktopAttachmentPreview(*m_staged, m_previewHost);
        m_previewHost->layout()->addWidget(m_preview);
        connect(m_preview, &DesktopAttachmentPreview::sendRequested, this, &ConversationComposerAttachments::send);
        connect(m_preview, &DesktopAttachmentPreview::removeRequested, this, [this] { fireAndForget(discard()); });
        Q_EMIT previewCreated(m_preview);
    }
    m_preview->setSending(m_sending);
    m_previewHost->show();
}
