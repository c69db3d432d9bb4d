#pragma once

#include <QList>
#include <QWidget>

// Lays its children out left to right, wrapping to a new row when one does not fit.
class InterestTagFlow final : public QWidget {
    Q_OBJECT

public:
    explicit InterestTagFlow(int gap, QWidget *parent = nullptr);

    void addTag(QWidget *tag);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int arrange(int width, bool apply) const;

    int m_gap;
    QList<QWidget *> m_tags;
};
