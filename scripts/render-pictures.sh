#!/usr/bin/env bash
# Renders the drawn pictures from their SVG sources into the WebP pictures the client ships.
#   scripts/render-pictures.sh
# Uses Qt's own SVG renderer and WebP writer (the ones the client links). Every picture is drawn at twice the
# size it takes on screen, so it stays sharp on high-density screens: the intro guide illustrations at twice
# their rectangle on the guide's 390 x 600 design canvas, the outside-account sign-in pictures at 100 by 100
# for their 50 by 50 circle, the banner at 1440 by 360 for its place of at most 720 by 180 (shown 168 high,
# cropped to fill).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
guide="$root/assets/images/optimized/guide"
figma="$root/assets/images/optimized/figma"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/render.cpp" <<'CPP'
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// render <in.svg> <out.webp>: drawn at the SVG's own width and height
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render in.svg out.webp\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(image.rect()));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[2]), "WEBP", 90) ? 0 : 1;
}
CPP

# shellcheck disable=SC2046
g++ -std=c++17 -fPIC -O1 -o "$work/render" "$work/render.cpp" $(pkg-config --cflags --libs Qt6Svg Qt6Gui)

export QT_QPA_PLATFORM=offscreen
for n in 1 2 3 4; do
  "$work/render" "$guide/src/guide_illustration_$n.svg" "$guide/guide_illustration_$n.webp"
done
echo "rendered $guide/guide_illustration_{1..4}.webp"
for name in apple wechat douyin; do
  "$work/render" "$figma/src/$name.svg" "$figma/$name.webp"
done
echo "rendered $figma/{apple,wechat,douyin}.webp"
"$work/render" "$figma/src/home_banner.svg" "$figma/home_banner.webp"
echo "rendered $figma/home_banner.webp"
