#!/usr/bin/env bash
# Renders the brand marks from their SVG sources into the PNGs the client ships.
#   scripts/render-brand.sh
# Uses Qt's own SVG renderer (the one the client links), so the PNGs look the way Qt draws the sources.
# The PNGs are at twice the logical size the client shows them at: logo 80 -> 160, wordmark 123x28 -> 246x56 (x2).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
brand="$root/assets/images/brand"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/render.cpp" <<'CPP'
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// render <in.svg> <out.png> <width> <height>
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: render in.svg out.png width height\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QImage image(QString::fromLocal8Bit(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]).toInt(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(image.rect()));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
CPP

# shellcheck disable=SC2046
g++ -std=c++17 -fPIC -O1 -o "$work/render" "$work/render.cpp" $(pkg-config --cflags --libs Qt6Svg Qt6Gui)

export QT_QPA_PLATFORM=offscreen
"$work/render" "$brand/src/marovane_logo.svg" "$brand/marovane_logo.png" 160 160
"$work/render" "$brand/src/marovane_wordmark.svg" "$brand/marovane_wordmark.png" 492 112
echo "rendered $brand/marovane_logo.png and $brand/marovane_wordmark.png"
