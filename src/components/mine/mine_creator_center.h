#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

// The card "创作者中心" of an active creator: "我的主页", "内容管理" and "创作者设置", each asking for its route.
class MineCreatorCenter final : public QWidget {
    Q_OBJECT

public:
    explicit MineCreatorCenter(QWidget *parent = nullptr);

    [[nodiscard]] QAbstractButton *button(const QString &label) const;

Q_SIGNALS:
    void routeRequested(const QString &path);
};
