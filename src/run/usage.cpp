/*
 * Prints the help text on standard output, with the lines that suit the reader's system. The text
 * is a constant table whose rows each pair one line with the systems that see it, and WriteUsage
 * walks it once from top to bottom, so the order of the rows is the order on the screen. The
 * opening sentence is divided: WriteUsage builds its first half from kVersionLine, and the first
 * row of the table finishes it. No state is kept between calls.
 */
#include "run/usage.h"

#include "run/text_files.h"

namespace vold {
namespace {

using platform::CommandLineStyle;

// Which systems a line of the usage text is shown on.
enum class ShownOn { kEvery, kPosix, kWindows };

// One row of the usage text. Where the wording differs between systems, the variants stand as
// separate rows next to each other, and the shared rows around them must read on from either one.
// For example, the shared row ending in "see" is followed by "man vold_krt or README.md" for
// kPosix or by "README.md beside vold_krt.exe" for kWindows, and both run on into the shared row
// "time, are the device's".
struct UsageLine {
  // A row has one value here, so a line meant for both systems is marked kEvery rather than
  // entered twice.
  ShownOn shown_on;
  // Held without a line end, since WriteLine adds CR LF; an empty text therefore prints as a blank
  // line. Nothing wraps or indents the text, so a long sentence is broken by hand into several
  // rows, and a row that continues an option's description starts with 18 blanks to stay in its
  // column.
  const char* text;
};

// Windows hands over the command line as one string, split at blanks with
// no quoting, so "" there is a name of two quote marks, not an empty
// argument; and "/?" is its own way to ask for help.
constexpr UsageLine kUsage[] = {
    {ShownOn::kEvery, "program image (Intel HEX) and writes the new image with valid checksums."},
    {ShownOn::kEvery, ""},
    {ShownOn::kEvery, "Usage: vold_krt [/v | PARAMETER_FILE] [SOURCE_IMAGE] [TARGET_IMAGE]"},
    {ShownOn::kEvery, "       vold_krt --inspect [IMAGE]"},
    {ShownOn::kEvery, "       vold_krt --check [PARAMETER_FILE]"},
    {ShownOn::kEvery, "       vold_krt --extract [IMAGE [PARAMETER_FILE]]"},
    {ShownOn::kEvery, "       vold_krt --batch TABLE [SOURCE_IMAGE [PARAMETER_FILE]]"},
    {ShownOn::kEvery, "       vold_krt --table [IMAGE...]"},
    {ShownOn::kPosix, "       vold_krt --help | --version"},
    {ShownOn::kWindows, "       vold_krt /? | --help | --version"},
    {ShownOn::kEvery, ""},
    {ShownOn::kEvery,
     "  PARAMETER_FILE  sixteen parameter lines starting with \">\" (default Options.txt)"},
    {ShownOn::kEvery, "  SOURCE_IMAGE    the image to read (default VoldPack.hex)"},
    {ShownOn::kEvery, "  TARGET_IMAGE    the image to write (default Vold_KRT.hex)"},
    {ShownOn::kEvery, "  /v              list the parameters and write the image as a normal run"},
    {ShownOn::kEvery, "                  does; the parameter file is then Options.txt"},
    {ShownOn::kEvery, "  --inspect       list the parameters IMAGE holds (default VoldPack.hex);"},
    {ShownOn::kEvery, "                  nothing is written"},
    {ShownOn::kEvery,
     "  --check         show what each line of PARAMETER_FILE (default Options.txt)"},
    {ShownOn::kEvery, "                  sets, with every warning and error; nothing is written;"},
    {ShownOn::kEvery, "                  exit status 1 after a warning or an error"},
    {ShownOn::kEvery, "  --extract       write the parameter file that gives what IMAGE (default"},
    {ShownOn::kEvery, "                  VoldPack.hex) holds as PARAMETER_FILE, replaced only"},
    {ShownOn::kEvery, "                  by the whole file, or to standard output; every message"},
    {ShownOn::kEvery, "                  to standard error; exit status 1 when there is none"},
    {ShownOn::kEvery,
     "  --batch         write one image per row of TABLE, a CSV file whose Target"},
    {ShownOn::kEvery, "                  column names each image and whose other columns give"},
    {ShownOn::kEvery, "                  fields; the others come from PARAMETER_FILE; nothing is"},
    {ShownOn::kEvery, "                  written when a row or a target is wrong"},
    {ShownOn::kEvery,
     "  --table         write the table of what each IMAGE (default VoldPack.hex)"},
    {ShownOn::kEvery, "                  holds to standard output, as --batch reads it"},
    {ShownOn::kPosix, "  -h, --help      show this text"},
    {ShownOn::kWindows, "  /?, -h, --help  show this text"},
    {ShownOn::kEvery, "  --version       show the version"},
    {ShownOn::kEvery, "  --              end the options: a name after it may begin with \"-\""},
    {ShownOn::kEvery, "                  or be /v (vold_krt -- -p.txt VoldPack.hex out.hex)"},
    {ShownOn::kEvery, ""},
    {ShownOn::kPosix,
     "An empty argument (\"\") keeps its default. The target is always either the"},
    {ShownOn::kPosix, "old file or the complete new image, never anything in between."},
    {ShownOn::kWindows,
     "Names cannot hold blanks or quotes, and there are no empty arguments: to keep"},
    {ShownOn::kWindows,
     "a default, write the default name (vold_krt Options.txt VoldPack.hex out.hex)."},
    {ShownOn::kWindows,
     "The target is always either the old file or the complete new image, never"},
    {ShownOn::kWindows, "anything in between."},
    {ShownOn::kEvery, ""},
    {ShownOn::kEvery,
     "A value the tool changes or partly ignores gets a warning on standard error,"},
    {ShownOn::kEvery, "NAME:LINE: warning: TEXT, saying what is used; it changes nothing else."},
    {ShownOn::kEvery, "The reason for an error line follows it on standard error."},
    {ShownOn::kEvery, ""},
    // What each value means to the device is the device's own; where the
    // tool's words on the sixteen lines are found differs: Windows has no man.
    {ShownOn::kEvery, "The sixteen lines, what to type on each and what the device holds: see"},
    {ShownOn::kPosix, "man vold_krt or README.md. What the flags do, and the unit of the suspend"},
    {ShownOn::kWindows,
     "README.md beside vold_krt.exe. What the flags do, and the unit of the suspend"},
    {ShownOn::kEvery, "time, are the device's: see its manual."},
    {ShownOn::kEvery, ""},
    {ShownOn::kEvery, "Exit status: 0 when no error was reported, 1 after an \"** ERROR: \" line,"},
    {ShownOn::kEvery, "101 when the disk is full, otherwise the system's error number."},
    {ShownOn::kEvery, ""},
    {ShownOn::kEvery, "Examples:"},
    {ShownOn::kEvery, "  vold_krt --check dev1.txt                preview a parameter file"},
    {ShownOn::kEvery,
     "  vold_krt dev1.txt VoldPack.hex dev1.hex  write an image; warnings, if any,"},
    {ShownOn::kEvery, "                                           say what was used"},
    {ShownOn::kEvery,
     "  vold_krt --extract dev1.hex dev1.txt     get back the parameter file of an"},
    {ShownOn::kEvery, "                                           image"},
    {ShownOn::kEvery, "  vold_krt --batch club.csv                one image per row of a table"},
};

}  // namespace

// Each line goes out through its own WriteLine call. When one of them throws RuntimeFailure, the
// loop stops there and the rest of the text is not printed.
void WriteUsage(CommandLineStyle style) {
  // A style other than kWindows gets the POSIX text, so a style added later would do so too
  // without any error. `here` is never kEvery, which is why the loop has to test for that value
  // separately.
  const ShownOn here = style == CommandLineStyle::kWindows ? ShownOn::kWindows : ShownOn::kPosix;
  // The two parts join into one line, "Vold_KRT v2.2: writes device parameters from a parameter
  // file into a device". It stands outside the table because a row holds a single literal, while
  // the version comes from kVersionLine.
  WriteLine(StandardOutput(), kVersionLine,
            ": writes device parameters from a parameter file into a device");
  for (const UsageLine& line : kUsage) {
    // A row for the other system is passed over without leaving a blank line, so variants may
    // differ in length: the paragraph about names and the target takes two rows for kPosix and
    // four for kWindows.
    if (line.shown_on == ShownOn::kEvery || line.shown_on == here)
      WriteLine(StandardOutput(), line.text);
  }
}

}  // namespace vold
