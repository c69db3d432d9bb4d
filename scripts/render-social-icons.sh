#!/usr/bin/env bash
# Renders the outside-account sign-in pictures from their SVG sources into the WebP pictures the client ships.
#   scripts/render-social-icons.sh
# Uses Qt's own SVG renderer and WebP writer (the ones the client links). Each picture is 100 by 100, twice the
# 50 by 50 circle it fills on the sign-in page, so it stays sharp on high-density screens.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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
    renderer.render(&painter, QRectF(image.rect()));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[2]), "WEBP", 90) ? 0 : 1;
}
CPP

# shellcheck disable=SC2046
g++ -std=c++17 -fPIC -O1 -o "$work/render" "$work/render.cpp" $(pkg-config --cflags --libs Qt6Svg Qt6Gui)

export QT_QPA_PLATFORM=offscreen
for name in apple wechat douyin; do
  "$work/render" "$figma/src/$name.svg" "$figma/$name.webp"
done
echo "rendered $figma/{apple,wechat,douyin}.webp"
