#pragma once

#include <QPushButton>

// The standard text action of a secondary app bar ("保存", "举报记录"): accent text, muted when disabled.
// A page that has nothing to do yet disables it.
class NuvoAppBarTextAction final : public QPushButton {
    Q_OBJECT

public:
    explicit NuvoAppBarTextAction(const QString &label, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
};
