#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

// A short status label in a pill tinted with its colour.
class MineStatusBadge final : public QWidget {
    Q_OBJECT

public:
    MineStatusBadge(const QString &label, const QColor &color, QWidget *parent = nullptr);

    [[nodiscard]] QString label() const;
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] QColor tint() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QLabel *m_label = nullptr;
};
