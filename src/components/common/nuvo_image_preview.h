#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

#include "platform/images/image_loader.h"
#include "components/common/nuvo_overlay.h"

// Wraps an inline view (an avatar, a chat image): a click opens the picture full screen over the whole
// window on black, in a zoom and pan viewer; any click outside the toolbar, or Escape (back), closes it. With a save callback a
// toolbar along the top offers "关闭" and the save action.
class NuvoImagePreview final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kDefaultSaveLabel = QStringLiteral("保存");
    static inline const QString kSavingLabel = QStringLiteral("保存中…");
    static inline const QString kFailedText = QStringLiteral("图片加载失败，点击关闭");

    NuvoImagePreview(QWidget *child, QString imageUrl, QWidget *parent = nullptr);

    // A new address gives a new, closed overlay.
    void setImageUrl(const QString &imageUrl);
    // Drawn full screen instead of the picture (e.g. the local copy of a picture still being sent); made
    // anew each time the preview opens.
    void setPreviewBuilder(std::function<QWidget *()> builder);
    void setOnSave(std::function<QCoro::Task<void>()> onSave, QString saveLabel = {});
    void setShadedToolbar(bool shaded) { m_shadedToolbar = shaded; }
    void setLoader(ImageLoader *loader) { m_loader = loader; }

    void open();
    void close();
    [[nodiscard]] bool isOpen() const { return !m_overlay.isNull(); }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] NuvoOverlay *overlay() const { return m_overlay; }
    // Runs the save callback unless one runs already; its failure reaches the caller after the saving
    // state was reset.
    QCoro::Task<void> save();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateSaveButton();

    QString m_imageUrl;
    std::function<QWidget *()> m_previewBuilder;
    std::function<QCoro::Task<void>()> m_onSave;
    QString m_saveLabel;
    bool m_shadedToolbar = false;
    bool m_saving = false;
    QPointer<ImageLoader> m_loader;
    QPointer<NuvoOverlay> m_overlay;
};
