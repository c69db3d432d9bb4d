#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// Asks where to save a file, suggesting a name; none when the user cancels. Tests hand in their own.
using SaveLocationChooser = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;

// The native save dialog above parent (the window stays locked while it shows, without a nested event loop).
// With extensions, only files of those types are offered.
[[nodiscard]] SaveLocationChooser nativeSaveLocationChooser(QWidget *parent, QStringList extensions = {});
