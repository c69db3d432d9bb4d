#pragma once

#include "components/mine/mine_glyph.h"

#include <QString>
#include <QWidget>

// One privilege of a creator: an icon in a tinted square, a title and a line under it.
class CreatorBenefitCard final : public QWidget {
    Q_OBJECT

public:
    CreatorBenefitCard(MineGlyph glyph, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
