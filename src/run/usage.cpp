#include "run/usage.h"

#include "run/text_files.h"

namespace vold {

void WriteUsage() {
  static const char* const kLines[] = {
      "Vold_KRT v2.2: writes device parameters from a parameter file into a device",
      "program image (Intel HEX) and writes the new image with valid checksums.",
      "",
      "Usage: vold_krt [/v | PARAMETER_FILE] [SOURCE_IMAGE] [TARGET_IMAGE]",
      "       vold_krt --inspect [IMAGE]",
      "       vold_krt --help | --version",
      "",
      "  PARAMETER_FILE  sixteen parameter lines starting with \">\" (default Options.txt)",
      "  SOURCE_IMAGE    the image to read (default VoldPack.hex)",
      "  TARGET_IMAGE    the image to write (default Vold_KRT.hex)",
      "  /v              list the parameters; the parameter file is then Options.txt",
      "  --inspect       list the parameters IMAGE holds (default VoldPack.hex);",
      "                  nothing is written",
      "  -h, --help      show this text",
      "  --version       show the version",
      "",
      "An empty argument (\"\") keeps its default. The target is replaced only by a",
      "complete new image; on any failure an existing target stays as it was.",
      "",
      "Exit status: 0 when no error was reported, 1 after an \"** ERROR: \" line,",
      "101 when the disk is full, otherwise the system's error number.",
  };
  for (const char* line : kLines) WriteLine(Console(), line);
}

}  // namespace vold
