#pragma once

#include <QList>
#include <QWidget>

// The action pills of the creator header, aligned right and leaving room at the left for the avatar; pills that
// do not fit beside each other wrap onto further rows.
class CreatorProfileActionRow final : public QWidget {
    Q_OBJECT

public:
    explicit CreatorProfileActionRow(QWidget *parent = nullptr);

    // In order, left to right; the row takes the button over.
    void addButton(QWidget *button);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The height the visible buttons need at width; places them when apply is set.
    int arrange(int width, bool apply) const;

    QList<QWidget *> m_buttons;
};
