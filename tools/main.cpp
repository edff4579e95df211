// vrn: the archive tool.
#include "tools/vrn_main.h"

int main(int argc, char** argv) { return tools::VrnMain(argc, argv); }
