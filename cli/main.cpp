// quorvantil-batch: the conversions without a window, for scripts.
#include "batch.h"

int main(int argc, char** argv) { return qv::batch::Run(argc, argv); }
