#pragma once
// The voxbloom application: parses the command line, prepares the folders, the
// settings, the key-value store and the resources, makes the one Engine of the
// run with them, and runs its frame loop in a window or headless under the
// automation driver.

namespace vb {

// The whole program; returns the process exit code (0 done, 1 could not
// start, 2 bad command line).
int runApp(int argc, char** argv);

} // namespace vb
