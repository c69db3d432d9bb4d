#pragma once

#include "providers/provider.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

struct ChatAttachmentSaveRequest;

// Saves a post image where the user picks, the save dialog shown over anchor; true once the file was written.
using PostImageSaver = std::function<QCoro::Task<bool>(QPointer<QWidget> anchor, ChatAttachmentSaveRequest request)>;

// The attachment-save routine with the account's private download folder, the chat image limit and the native
// save dialog; tests override it.
extern const Provider<PostImageSaver> postImageSaverProvider;
