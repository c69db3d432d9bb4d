#pragma once

#include <QWidget>

// A section heading of the new creators screen: a flame, the title and a divider that fills the rest of the line.
class TreasureSectionHeading final : public QWidget {
    Q_OBJECT

public:
    explicit TreasureSectionHeading(const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
};
