#pragma once

#include <QtGlobal>

// How long a connection may take over each step of a request, and how many may be open at once. The defaults are
// those of a production HTTP server, generous for a slow but live client; the server's command line sets them.
struct ConnectionLimits final {
    // From the connection's start, or from a request's first byte, until its head is complete. A connection that
    // sent only some of a head is then answered 408; one that sent nothing is closed.
    int headTimeoutMs = 10'000;
    // The longest pause while a request's body is on its way; then 408.
    int bodyTimeoutMs = 30'000;
    // How long a connection may wait for its next request once the last one is in (an answer still held back
    // included); then it is closed without a word, as a keep-alive connection is.
    int idleTimeoutMs = 75'000;
    // Connections open at once, chat sockets included; one more is answered 503 and closed.
    int maxConnections = 512;
};
