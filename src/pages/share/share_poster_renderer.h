#pragma once

#include "providers/provider.h"

#include <QByteArray>

#include <functional>

class SharePosterCanvas;

// Turns the poster canvas into PNG bytes; the poster page always renders through sharePosterRendererProvider.
using SharePosterRenderer = std::function<QByteArray(const SharePosterCanvas &canvas)>;

// The poster at pixel ratio 3 (1080 x 1440 pixels) as PNG; qrImageSaveError("海报生成失败，请稍后重试")
// when encoding gives no bytes.
[[nodiscard]] QByteArray renderSharePosterPng(const SharePosterCanvas &canvas);

extern const Provider<SharePosterRenderer> sharePosterRendererProvider;
