#pragma once

namespace platform {

// The number of processors this process may run on (its affinity, which a container or
// taskset may narrow), at least 1.
unsigned ProcessorCount();

// This process's id, for names that must differ from those of other running programs.
long ProcessId();

// True when standard error goes to a terminal, where a progress bar that redraws its line
// makes sense; false for a file or a pipe.
bool StandardErrorIsTerminal();

// Turns SIGINT and SIGTERM into requests: instead of ending the program, each is noted for
// StopSignal to tell, and a wait that it interrupts is not restarted, so that a program
// polling StopSignal sees the request at once.
void CatchStopSignals();

// The number of the last stop signal caught since CatchStopSignals, or 0.
int StopSignal();

}  // namespace platform
