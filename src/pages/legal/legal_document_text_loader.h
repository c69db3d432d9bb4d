#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Gives the verified HTML text of a legal document named by its asset path (a legal runtime's document).
using LegalAssetTextLoader = std::function<QCoro::Task<QString>(QString assetPath)>;
