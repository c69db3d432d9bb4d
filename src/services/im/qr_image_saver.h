#pragma once

#include "services/im/save_location_chooser.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

enum class QrImageSaveResult { saved, cancelled };

// The chosen place could not be written; message() is shown to the user as it is.
class QrImageSaveException final : public std::runtime_error {
public:
    QrImageSaveException();
    // Another user-facing text (a poster that could not be drawn).
    explicit QrImageSaveException(const QString &message);
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

// Saves a generated QR code or poster as PNG where the user picks (chooseLocation: the native dialog limited
// to "png"). Throws QrImageSaveException when the dialog or the write fails.
QCoro::Task<QrImageSaveResult> saveQrImage(QByteArray pngBytes, QString fileName, SaveLocationChooser chooseLocation);
