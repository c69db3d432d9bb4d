#pragma once

#include <QAbstractButton>

class DashedBorder;

// The full-width dashed tile that adds portfolio images: a plus and "上传图片代表作品"; faded while inert.
class CreatorPortfolioAddTile final : public QAbstractButton {
    Q_OBJECT

public:
    explicit CreatorPortfolioAddTile(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    DashedBorder *m_border = nullptr;
};
