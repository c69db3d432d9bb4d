#pragma once

#include "components/messages/desktop_attachment_draft.h"
#include "models/im/im_binary_source.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DesktopAttachmentPreview;
class ConversationComposerMedia;
class ImMediaDraft;
class QWidget;

// The composer's staged desktop attachment: a picked picture or file, or a single dropped file, checked against
// the build's limits, shown as a preview with its send and remove actions, and handed to the page's media send.
// At most one is staged: staging another releases the one before once the new one shows. Whatever is still
// staged is released when this goes.
class ConversationComposerAttachments final : public QObject {
    Q_OBJECT

public:
    // The page's media send: true when it took the draft (and with it the source's release).
    using SubmitMedia = std::function<bool(const ImMediaDraft &draft)>;

    // The page's media does the picking (none offers none) and sets the limits; its dialogs open above
    // dialogParent, and the preview goes into previewHost's layout. Both outlive this object.
    ConversationComposerAttachments(
        std::shared_ptr<ConversationComposerMedia> media, QWidget *dialogParent, QWidget *previewHost);
    ~ConversationComposerAttachments() override;

    void setSubmitMediaHandler(SubmitMedia handler) { m_submitMedia = std::move(handler); }
    // While a send runs nothing is picked or sent and the preview shows it.
    void setSending(bool sending) { m_sending = sending; }
    [[nodiscard]] bool hasPicker() const;
    [[nodiscard]] const std::optional<DesktopAttachmentDraft> &staged() const { return m_staged; }

    QCoro::Task<void> pickImage(ImImagePickSource source);
    QCoro::Task<void> pickFile();
    // A drop of the given local files: one readable file, not a folder.
    void handleDrop(const QList<QUrl> &urls);
    void send();
    QCoro::Task<void> discard();
    // Shows, updates or removes the preview of the staged attachment.
    void refreshPreview();

Q_SIGNALS:
    void messageRequested(const QString &text);
    // A new attachment is staged: the composer closes its panel and redraws.
    void attachmentStaged();
    // The staged attachment went (sent or removed).
    void cleared();
    // A preview was made; its keys belong to the composer.
    void previewCreated(QWidget *preview);

private:
    [[nodiscard]] bool acceptsSource(const ImBinarySource &source, bool isImage);
    void stage(const ImBinarySource &source, bool isImage, std::function<QCoro::Task<void>()> onDiscard = {});
    void dropPreview();

    std::shared_ptr<ConversationComposerMedia> m_media;
    QPointer<QWidget> m_dialogParent;
    QPointer<QWidget> m_previewHost;
    QPointer<DesktopAttachmentPreview> m_preview;
    SubmitMedia m_submitMedia;
    std::optional<DesktopAttachmentDraft> m_staged;
    bool m_sending = false;
};
