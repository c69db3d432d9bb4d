#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The seven fixed aspect ratios a homepage cover is cut to, in the order the crop page offers them.
struct CoverCropRatio final {
    QString key;
    double value = 1.0; // width / height

    [[nodiscard]] static const QList<CoverCropRatio> &all();
    [[nodiscard]] static const QString &defaultKey();
    // The text itself when it is a key of the table, else "39:19".
    [[nodiscard]] static QString initialKey(const QString &text);
    [[nodiscard]] static double valueOf(const QString &key);
    // The largest rectangle of that ratio inside a picture of this size, centred (the crop frame's start).
    [[nodiscard]] static QRectF initialCrop(const QSizeF &picture, double ratio);
};
