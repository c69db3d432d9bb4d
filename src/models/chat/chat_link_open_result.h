#pragma once

// The outcome of opening a chat link.
enum class ChatLinkOpenResult {
    Opened, // the system accepted the launch
    Ignored, // nothing was done: cancelled, the page no longer active, or another opening ran
    Invalid, // the text is not an acceptable web link
    Failed, // the system could not open it
};
