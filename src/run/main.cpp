/*
 * Sets up interrupt handling and standard streams before the driver, whose result becomes the exit
 * status.
 */
#include "run/platform.h"
#include "run/run_driver.h"

int main(int argc, char** argv) {
  vold::platform::InstallInterruptHandlers();
  vold::platform::PrepareStandardOutput();
  return vold::RunDriver(vold::platform::CommandLineArguments(argc, argv));
}
