#pragma once

#include "services/im/save_location_chooser.h"
#include "utils/client_error.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

enum class QrImageSaveResult { saved, cancelled };

// The chosen place could not be written: a QrImage ClientError of kind Storage whose message() is shown to the user
// as it is. The form with a message is another user-facing text, of kind Format (a poster that could not be drawn).
[[nodiscard]] ClientError qrImageSaveError();
[[nodiscard]] ClientError qrImageSaveError(const QString &message);
// The user-facing text of a QrImage failure, none for any other.
[[nodiscard]] std::optional<QString> qrImageFailureText(const ClientError &error);

// Saves a generated QR code or poster as PNG where the user picks (chooseLocation: the native dialog limited
// to "png"). Throws qrImageSaveError() when the dialog or the write fails.
QCoro::Task<QrImageSaveResult> saveQrImage(QByteArray pngBytes, QString fileName, SaveLocationChooser chooseLocation);
