#pragma once

#include "platform/media/picked_image_file.h"
#include "providers/provider.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// Opens the platform's multi-image picker above parent (quality 88, at most 1920 pixels wide) and completes with
// the chosen files, empty when the user chose none; throws when the picker cannot be used.
using PostImagePicker = std::function<QCoro::Task<QList<PickedImageFile>>(QWidget *parent)>;

// The publish editor's picker, over the platform picker of imagePickerProvider.
extern const Provider<PostImagePicker> postImagePickerProvider;
