#pragma once

#include "utils/client_error.h"

#include <QtGlobal>

// A failure of the push client itself: a Push ClientError whose code() is the push service's code; the identity
// clean-up of the chat connection keeps the clean-up pending on it instead of failing the login.
[[nodiscard]] ClientError timPushClientError(qint64 code);
