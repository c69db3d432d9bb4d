#include "viewmodels/creator/cover_crop_ratio.h"

const QList<CoverCropRatio> &CoverCropRatio::all()
{
    static const QList<CoverCropRatio> table {
        { QStringLiteral("39:19"), 39.0 / 19.0 },
        { QStringLiteral("19:39"), 19.0 / 39.0 },
        { QStringLiteral("16:9"), 16.0 / 9.0 },
        { QStringLiteral("9:16"), 9.0 / 16.0 },
        { QStringLiteral("4:3"), 4.0 / 3.0 },
        { QStringLiteral("3:4"), 3.0 / 4.0 },
        { QStringLiteral("1:1"), 1.0 },
    };
    return table;
}

const QString &CoverCropRatio::defaultKey()
{
    return all().front().key;
}

QString CoverCropRatio::initialKey(const QString &text)
{
    for (const CoverCropRatio &ratio : all()) {
        if (ratio.key == text)
            return text;
    }
    return defaultKey();
}

double CoverCropRatio::valueOf(const QString &key)
{
    for (const CoverCropRatio &ratio : all()) {
        if (ratio.key == key)
            return ratio.value;
    }
    return all().front().value;
}

QRectF CoverCropRatio::initialCrop(const QSizeF &picture, double ratio)
{
    if (picture.isEmpty() || ratio <= 0)
        return {};
    QSizeF size(picture.width(), picture.width() / ratio);
    if (size.height() > picture.height())
        size = QSizeF(picture.height() * ratio, picture.height());
    return QRectF(QPointF((picture.width() - size.width()) / 2, (picture.height() - size.height()) / 2), size);
}
