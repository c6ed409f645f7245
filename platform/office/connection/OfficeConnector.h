#pragma once

// Making the connection to the office. It finds
// the office on the program's pipe, or starts one and tries the pipe until it
// answers, one attempt at a time on a worker thread; each step is taken on
// the thread that talks to the office, either while a call waits for the
// connection or, for a connection made ahead of need, from that thread's
// event loop.

#include "platform/office/calls/OfficeSessionState.h"

namespace velloran::office::detail {

// The live connection; makes one, or waits for the one being made, first.
const Connection &liveConnection(SessionState &state);

// Drops any connection and begins a new one, ahead of need: it has the time
// to load the presentation filters before a deck needs them. This thread's
// event loop moves it on until it answers or fails; a failure is kept for
// the next caller.
void connectAheadOfNeed(SessionState &state);
// Gives up the connection being made, and the office started for it.
void cancelConnecting(SessionState &state);
// Lets an office of ours that is still starting answer, within a bound, so
// that it can be asked to quit like any other: killed, it would leave its
// temporary folder and pipe file behind.
void awaitStartingOffice(SessionState &state);

} // namespace velloran::office::detail
