#pragma once

#include <QImage>
#include <QWidget>

class NuvoImagePreview;
class QToolButton;

// One evidence picture of the report form: 88 by 88, cropped to fill with rounded corners, decoded at most
// 264 by 264, with a small remove button over its top-right corner. A click elsewhere opens the whole picture
// in the full-screen preview, which offers no save.
class ReportEvidenceThumbnail final : public QWidget {
    Q_OBJECT

public:
    ReportEvidenceThumbnail(const QByteArray &bytes, bool removable, QWidget *parent = nullptr);

    [[nodiscard]] QToolButton *removeButton() const { return m_remove; }
    [[nodiscard]] NuvoImagePreview *preview() const { return m_preview; }
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    NuvoImagePreview *m_preview = nullptr;
    QToolButton *m_remove = nullptr;
};
