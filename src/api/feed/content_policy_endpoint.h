#pragma once

#include <QString>

class NetworkClient;

// The absolute version 2 address of a path on the client's API base, for the reads and writes of posts, comments,
// post images and owner deletion that the server serves under its content policy: a final "/api/vN" (or
// "/api/vN/") of the base path becomes "/api/v2" (a base path without it stays), trailing slashes go, the path is
// appended; scheme, host, port and query stay.
[[nodiscard]] QString contentPolicyEndpoint(const NetworkClient &client, const QString &path);
// The same rule on a given API base address.
[[nodiscard]] QString contentPolicyEndpointForBase(const QString &apiBaseUrl, const QString &path);
