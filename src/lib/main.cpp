#include "lib/run.hpp"

// The command line is ignored.
int main() { lv::app::run(); }
