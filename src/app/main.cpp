/*
 * Hands the process arguments to runShow and returns its status.
 */
#include "app/run_show.h"
#include "platform/arguments.h"

int main(int argc, char** argv) { return runShow(platform::processArguments(argc, argv)); }
