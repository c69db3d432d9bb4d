#pragma once

#include <QString>

class QWidget;

// Copies the CoBo ID and says so with toastText (a success); an empty ID does nothing.
void copyCoboId(QWidget *context, const QString &coboId, const QString &toastText = QStringLiteral("CoBo_ID 已复制"));
