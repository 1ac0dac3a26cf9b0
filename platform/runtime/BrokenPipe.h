#pragma once
// A write to a pipe or socket whose other end has closed (the X server's socket once the
// server has gone, a receiver's link it has dropped) fails with EPIPE, which the writer
// reports, instead of ending the process by SIGPIPE. One rule for the whole process: the
// program sets it at its start, and the ports set it as they open, for whoever hosts them.
//
// SIGPIPE is caught by a handler that does nothing, not ignored: a caught signal is set back
// to its default by exec, so that every program the process starts, however it starts it,
// begins with the default disposition, as it would from a shell.
namespace vel {

// Idempotent. A handler of the host's own is kept.
void TakeBrokenPipesAsErrors();

}  // namespace vel
