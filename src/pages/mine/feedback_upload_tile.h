#pragma once

#include <QAbstractButton>

class DashedBorder;

// The dashed tile that adds screenshots: a plus and "上传截图". Shown faded and inert while the form is busy.
class FeedbackUploadTile final : public QAbstractButton {
    Q_OBJECT

public:
    explicit FeedbackUploadTile(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] DashedBorder *border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    DashedBorder *m_border = nullptr;
};
