/*
 * Passes the command line to runApp and returns its exit code.
 */
#include "app/App.hpp"

int main(int argc, char** argv) { return vb::runApp(argc, argv); }
