#pragma once

#include <QListWidget>
#include <QStringList>

// One wheel of the birthday and region pickers: a column of labels with the selected one in the middle band,
// bold and in the accent colour, its neighbours fading with their distance from it.
class MineWheelColumn final : public QListWidget {
    Q_OBJECT

public:
    explicit MineWheelColumn(const QString &key, QWidget *parent = nullptr);

    // Replaces the labels and shows index as the selection; emits nothing.
    void setLabels(const QStringList &labels, int index);
    void showIndex(int index);
    [[nodiscard]] int index() const { return m_index; }

Q_SIGNALS:
    // The user turned the wheel to index.
    void indexChosen(int index);

private:
    void restyle();

    int m_index = 0;
};
