// talvo-batch: check and file many returns at once.

#include <cstdio>

#include "batch/talvo_batch.h"

int main(int argc, char** argv) { return talvo_batch_main(argc, argv, stdout, stderr); }
