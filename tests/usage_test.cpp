/*
 * Pins the help text for both command line styles and the ways a user reaches it. The POSIX text
 * is compared whole; the Windows text is checked by the parts that differ, and what surrounds them
 * is compared with the POSIX text. The style is passed as an argument, so both texts are tested on
 * either system. The driver tests then tie --help and /? to that same text.
 */
#include "run/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "run/run_driver.h"
#include "run/text_files.h"
#include "test_support.h"

namespace vold {
namespace {

using platform::CommandLineStyle;

// Gives what WriteUsage writes in the given style. The capture has to exist before the call, and
// it ends with the function, so two calls in one test do not mix their texts.
std::string UsageText(CommandLineStyle style) {
  test::CapturedOutput captured;
  WriteUsage(style);
  return captured.output;
}

// Scripts and users read this text on POSIX systems; it changes only on
// purpose.
TEST(WriteUsage, PosixTextSaysThatAnEmptyArgumentKeepsItsDefault) {
  // The whole text is compared, so any change of wording, column or line end fails and has to be
  // made here too. Every line ends in CR LF, on POSIX as well.
  EXPECT_EQ(UsageText(CommandLineStyle::kPosix),
            "Vold_KRT v2.2: writes device parameters from a parameter file into a device\r\n"
            "program image (Intel HEX) and writes the new image with valid checksums.\r\n"
            "\r\n"
            "Usage: vold_krt [/v | PARAMETER_FILE] [SOURCE_IMAGE] [TARGET_IMAGE]\r\n"
            "       vold_krt --inspect [IMAGE]\r\n"
            "       vold_krt --check [PARAMETER_FILE]\r\n"
            "       vold_krt --extract [IMAGE [PARAMETER_FILE]]\r\n"
            "       vold_krt --batch TABLE [SOURCE_IMAGE [PARAMETER_FILE]]\r\n"
            "       vold_krt --table [IMAGE...]\r\n"
            "       vold_krt --help | --version\r\n"
            "\r\n"
            "  PARAMETER_FILE  sixteen parameter lines starting with \">\" (default "
            "Options.txt)\r\n"
            "  SOURCE_IMAGE    the image to read (default VoldPack.hex)\r\n"
            "  TARGET_IMAGE    the image to write (default Vold_KRT.hex)\r\n"
            "  /v              list the parameters and write the image as a normal run\r\n"
            "                  does; the parameter file is then Options.txt\r\n"
            "  --inspect       list the parameters IMAGE holds (default VoldPack.hex);\r\n"
            "                  nothing is written\r\n"
            "  --check         show what each line of PARAMETER_FILE (default Options.txt)\r\n"
            "                  sets, with every warning and error; nothing is written;\r\n"
            "                  exit status 1 after a warning or an error\r\n"
            "  --extract       write the parameter file that gives what IMAGE (default\r\n"
            "                  VoldPack.hex) holds as PARAMETER_FILE, replaced only\r\n"
            "                  by the whole file, or to standard output; every message\r\n"
            "                  to standard error; exit status 1 when there is none\r\n"
            "  --batch         write one image per row of TABLE, a CSV file whose Target\r\n"
            "                  column names each image and whose other columns give\r\n"
            "                  fields; the others come from PARAMETER_FILE; nothing is\r\n"
            "                  written when a row or a target is wrong\r\n"
            "  --table         write the table of what each IMAGE (default VoldPack.hex)\r\n"
            "                  holds to standard output, as --batch reads it\r\n"
            "  -h, --help      show this text\r\n"
            "  --version       show the version\r\n"
            "  --              end the options: a name after it may begin with \"-\"\r\n"
            "                  or be /v (vold_krt -- -p.txt VoldPack.hex out.hex)\r\n"
            "\r\n"
            "An empty argument (\"\") keeps its default. The target is always either the\r\n"
            "old file or the complete new image, never anything in between.\r\n"
            "\r\n"
            "A value the tool changes or partly ignores gets a warning on standard error,\r\n"
            "NAME:LINE: warning: TEXT, saying what is used; it changes nothing else.\r\n"
            "The reason for an error line follows it on standard error.\r\n"
            "\r\n"
            "The sixteen lines, what to type on each and what the device holds: see\r\n"
            "man vold_krt or README.md. What the flags do, and the unit of the suspend\r\n"
            "time, are the device's: see its manual.\r\n"
            "\r\n"
            "Exit status: 0 when no error was reported, 1 after an \"** ERROR: \" line,\r\n"
            "101 when the disk is full, otherwise the system's error number.\r\n"
            "\r\n"
            "Examples:\r\n"
            "  vold_krt --check dev1.txt                preview a parameter file\r\n"
            "  vold_krt dev1.txt VoldPack.hex dev1.hex  write an image; warnings, if any,\r\n"
            "                                           say what was used\r\n"
            "  vold_krt --extract dev1.hex dev1.txt     get back the parameter file of an\r\n"
            "                                           image\r\n"
            "  vold_krt --batch club.csv                one image per row of a table\r\n");
}

// On Windows "" is a name of two quote marks, so the text must not promise
// empty arguments; it offers /? and says how to keep a default instead.
TEST(WriteUsage, WindowsTextSaysToWriteTheDefaultNameAndOffersSlashQuestion) {
  // Asking for the style by name makes this test run on POSIX systems too.
  const std::string text = UsageText(CommandLineStyle::kWindows);
  // Each entry is one unbroken stretch of the text. An entry of several lines also fixes where
  // those lines break and that nothing stands between them.
  for (const char* line : {
           "       vold_krt /? | --help | --version\r\n",
           "  /?, -h, --help  show this text\r\n",
           "Names cannot hold blanks or quotes, and there are no empty arguments: to keep\r\n"
           "a default, write the default name (vold_krt Options.txt VoldPack.hex out.hex).\r\n"
           "The target is always either the old file or the complete new image, never\r\n"
           "anything in between.\r\n",
           // Windows has no man: the README comes in the zip, beside the tool.
           "The sixteen lines, what to type on each and what the device holds: see\r\n"
           "README.md beside vold_krt.exe. What the flags do, and the unit of the suspend\r\n"
           "time, are the device's: see its manual.\r\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // The POSIX forms must be gone, not just joined by the Windows ones: no pair of quote marks
  // anywhere, and neither the usage line nor the option line that leaves out /?.
  EXPECT_EQ(text.find("\"\""), std::string::npos);
  EXPECT_EQ(text.find("       vold_krt --help"), std::string::npos);
  EXPECT_EQ(text.find("  -h, --help      show"), std::string::npos);
  // Everything else is the POSIX text.
  const std::string posix = UsageText(CommandLineStyle::kPosix);
  // The first stretch runs from the start to the last usage line, which is where the styles first
  // part. Should the marker be missing, find gives npos and substr takes the whole text, so the
  // comparison fails instead of passing by chance.
  EXPECT_EQ(text.substr(0, text.find("       vold_krt /?")),
            posix.substr(0, posix.find("       vold_krt --help")));
  // Looks for the command with its argument, since "man" alone could turn up inside other words.
  EXPECT_EQ(text.find("man vold_krt"), std::string::npos);
  // The second stretch runs from the blank line before "Exit status" to the end, examples
  // included. What lies between the two stretches, such as the option list, is covered only by the
  // lines looked for above. Here a missing marker makes substr throw, which fails the test as
  // well.
  EXPECT_EQ(text.substr(text.find("\r\n\r\nExit status")),
            posix.substr(posix.find("\r\n\r\nExit status")));
}

TEST(RunDriver, SlashQuestionShowsTheHelpOnlyOnWindows) {
  // The texts are kept outside the blocks because each capture ends with its block. Each run gets
  // a capture of its own, so that the output of one cannot be counted as that of another.
  std::string help, asked, posix;
  {
    test::CapturedOutput captured;
    // Help asked for is no error, so the status is 0.
    EXPECT_EQ(RunDriver({"--help"}, CommandLineStyle::kWindows), 0);
    help = captured.output;
  }
  {
    test::CapturedOutput captured;
    // The names after /? are not used: neither file exists for this test, yet the status is 0 and
    // the output is the plain help.
    EXPECT_EQ(RunDriver({"/?", "a.hex", "b.hex"}, CommandLineStyle::kWindows), 0);
    asked = captured.output;
  }
  EXPECT_EQ(asked, help);
  // Also shows that the driver adds nothing to the text, not even the "end." line that closes a
  // normal run.
  EXPECT_EQ(help, UsageText(CommandLineStyle::kWindows));
  {
    test::CapturedOutput captured;
    // On POSIX "/?" is an ordinary path, so it is taken as the name of the parameter file. The
    // test counts on there being no file of that name in the root folder.
    EXPECT_EQ(RunDriver({"/?"}, CommandLineStyle::kPosix), 1);
    posix = captured.output;
  }
  // The whole output is compared, so no part of the help may come along with the error.
  EXPECT_EQ(posix, "** ERROR: No Input file \"/?\" found\r\nVold_KRT v2.2 end.\r\n");
}

}  // namespace
}  // namespace vold
