#pragma once
// The client library as a whole, apart from any one connection.

namespace fb {

// The client library sets itself up at the first connection, its own SIGINT and SIGTERM
// handlers included; this makes that happen now (with a connection that cannot succeed), so a
// program can put its handlers back once, before any real work.
void loadEngine();

// Ends what the library still runs (the embedded engine's threads and files) once every
// connection is closed. Returns false when it reported a failure.
bool shutdownEngine();

} // namespace fb
