#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <Qt>

struct GuideTitleRun final {
    QString text;
    bool highlighted = false;
};

// One page of the intro guide. The illustration rectangle is in the 390 x 600 design canvas.
struct GuidePageData final {
    QString illustrationAsset; // resource path, as the bundle lists it
    QRectF illustrationRect;
    QList<QList<GuideTitleRun>> titleLines;
    QString subtitle;
    int titleSideInset = 0;
    Qt::Alignment illustrationAlignment = Qt::AlignCenter;

    // The four pages, in order.
    [[nodiscard]] static const QList<GuidePageData> &all();
};
