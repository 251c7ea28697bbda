#include "app/run.hpp"

// The command line is ignored. LV_DEV_SERVER is set by the build: empty but in a development build.
int main() { lv::app::run(LV_DEV_SERVER); }
