#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

struct MineMenuItem final {
    QString title;
    QString value;
    std::function<void()> onTap;
    QString key;
};

// A card of menu rows: one compact setting row per item, a divider between consecutive rows.
class MineMenuSection final : public QWidget {
    Q_OBJECT

public:
    explicit MineMenuSection(QList<MineMenuItem> items, QWidget *parent = nullptr);
};
