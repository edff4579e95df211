// vorn-update: the collection updater.
#include "driver/update_main.h"

int main(int argc, char** argv) { return driver::UpdateMain(argc, argv); }
