#pragma once

// The operating-system permissions the client may need.
enum class MobilePermissionKind {
    camera,
    notification,
};

enum class MobilePermissionStatus {
    granted,
    denied,
    permanentlyDenied,
    restricted,
    limited,
};
