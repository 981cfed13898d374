#pragma once

namespace platform {

// Keeps the numbers of standard input, output and error from being given to
// a file the program opens: a stream the program was started without (a
// closed descriptor 0, 1 or 2) is taken by /dev/null opened the wrong way
// round, so it still fails every read or write (EBADF) as a closed one does,
// but a later open can never land there and receive the screen text or a
// report. Call first thing in main.
void reserve_standard_streams();

}  // namespace platform
