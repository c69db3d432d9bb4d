#pragma once

#include <QWidget>

class QLabel;

// A white box with a light border and one grey centred text, for a home section without content.
class HomeEmptySection final : public QWidget {
    Q_OBJECT

public:
    // height: a fixed height, or 0 to fill the space given.
    HomeEmptySection(const QString &text, int height = 0, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label = nullptr;
};
