#pragma once

#include "providers/provider.h"

#include <memory>

class ImagePicker;

// The desktop file-dialog picker; tests override it with a scripted one.
extern const Provider<std::shared_ptr<ImagePicker>> imagePickerProvider;
