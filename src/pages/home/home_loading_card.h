#pragma once

#include <QWidget>

// A skeleton shown while the first home content loads: a featured-creator card or a post card.
class HomeLoadingCard final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Creator, Post };

    explicit HomeLoadingCard(Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool hasHeightForWidth() const override { return m_kind == Kind::Post; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
};
