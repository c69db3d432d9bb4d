#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class MineSettingRow;

struct MineMenuItem final {
    QString title;
    QString value;
    std::function<void()> onTap;
    QString key; // identity key of the item's row
};

// A card of menu rows: each item a compact setting row with its chevron, a divider between two rows.
class MineMenuSection final : public QWidget {
    Q_OBJECT

public:
    explicit MineMenuSection(QList<MineMenuItem> items, QString key = {}, QWidget *parent = nullptr);

    [[nodiscard]] const QList<MineSettingRow *> &rows() const { return m_rows; }

private:
    QList<MineSettingRow *> m_rows;
};
