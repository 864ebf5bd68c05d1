#pragma once

namespace tessaro {

// Waits that keep the calling thread's event loop turning, so that its timers fire, its windows
// paint and its clipboard answers other programs. User input stays queued until the wait is over:
// a key or click cannot start a second capture inside the first.

// Returns after `ms` milliseconds.
void turnEventLoopFor(int ms);

// Returns once `fd` has data to read, or after `ms` milliseconds.
void turnEventLoopUntilReadable(int fd, int ms);

}  // namespace tessaro
