#pragma once

#include <QImage>
#include <QWidget>

class QToolButton;

// One held screenshot: the picture cropped to fill a rounded square, with a small round delete button at its
// top right corner.
class FeedbackEvidenceTile final : public QWidget {
    Q_OBJECT

public:
    FeedbackEvidenceTile(const QByteArray &bytes, bool enabled, QWidget *parent = nullptr);

    [[nodiscard]] QToolButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    QToolButton *m_delete = nullptr;
};
