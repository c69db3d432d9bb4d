#pragma once

#include <QString>

struct GroupPinnedMessage;

// What the banner and the list show for a pin: its preview text, else a label of its message kind.
[[nodiscard]] QString pinnedMessagePreview(const GroupPinnedMessage &pin);
