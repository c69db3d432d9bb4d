#pragma once

#include <QString>

// What the received-file dialog shows: the file's name ("附件" without one) and its size line ("12.5 KB").
struct ReceivedFileDetails final {
    QString name;
    QString sizeText;
};

// What the reader chose in that dialog.
enum class ReceivedFileChoice { close, open, save };
