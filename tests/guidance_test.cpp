// Runs the built tool as a new user does, with the mistakes of a first try,
// and checks the hints on standard error: standard output and the exit
// status stay what they were without the hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "params/parameter_listing.h"
#include "test_support.h"

namespace vold {
namespace {

using test::RunResult;

// Which files the folder holds before the run: P the parameter file
// Options.txt, I the source image VoldPack.hex, D a parameter file whose
// name begins with a dash, -p.txt, T a parameter file dl1abc-7.txt, F an
// image firmware.hex, C the example's table club.csv.
struct Folder {
  // One letter stands for one file, so "PTF" asks for three files and "" leaves the folder empty.
  // Order and repeats make no difference, because Prepare looks each letter up by itself. The
  // pointer must not be null, since a std::string is built from it.
  const char* files;
};

// One command line and what it must give. The rows are brace lists filled by position, so a field
// added or moved here shifts the meaning of the rows below. A row of five values leaves
// same_output_as empty, and its output is then compared as written.
struct HintCase {
  Folder folder;
  std::vector<std::string> arguments;
  // Not looked at when same_output_as is filled; such rows carry "" here, which does not mean that
  // the run prints nothing.
  std::string output;  // standard output, exactly
  std::string errors;  // standard error, exactly
  int status;
  // When given, the run's standard output must be that of these arguments
  // instead of `output`.
  std::vector<std::string> same_output_as = {};
};

// Prepare fills the folder dir_, Run starts the tool in it, and ExpectRuns does both for a table
// of rows. GoogleTest makes a new fixture object for each test, so one test's files are not in the
// folder of the next.
class Guidance : public testing::Test {
 protected:
  // Adds files and removes none, so a second call in the same folder would leave the files of the
  // first in place. The letters are independent ifs, not a chain, because a row may ask for
  // several files at once.
  void Prepare(Folder folder) {
    std::string files = folder.files;
    if (files.find('P') != std::string::npos)
      test::WriteBytes(dir_.Path("Options.txt"), test::SampleParameterFile());
    if (files.find('I') != std::string::npos)
      test::WriteBytes(dir_.Path("VoldPack.hex"), test::JoinLines(test::MakeImageLines(40, 20)));
    if (files.find('D') != std::string::npos)
      test::WriteBytes(dir_.Path("-p.txt"), test::SampleParameterFile());
    if (files.find('C') != std::string::npos)
      test::WriteBytes(dir_.Path("club.csv"), test::ReadExample("club.csv"));
    if (files.find('T') != std::string::npos)
      test::WriteBytes(dir_.Path("dl1abc-7.txt"), test::SampleParameterFile());
    if (files.find('F') != std::string::npos)
      test::WriteBytes(dir_.Path("firmware.hex"), test::JoinLines(test::MakeImageLines(40, 20)));
  }
  RunResult Run(const std::vector<std::string>& arguments) {
    return test::RunBinary(dir_.path, arguments);
  }
  // Runs the rows one after another and compares both streams in full, line ends included,
  // together with the exit status. The checks are EXPECT and not ASSERT, so that a row that
  // differs does not hide the rows after it.
  void ExpectRuns(const std::vector<HintCase>& cases) {
    for (const HintCase& c : cases) {
#ifdef _WIN32
      // A Windows command line is split at blanks without quoting: it has
      // no way to carry an empty argument.
      if (std::find(c.arguments.begin(), c.arguments.end(), "") != c.arguments.end()) continue;
#endif
      // The two objects exchange paths, so Prepare and Run, which know only dir_, work in the new
      // folder. The Windows skip stands before this exchange on purpose: leaving the loop body
      // between the two swaps would leave dir_ with the path of an object that ends with this
      // round.
      test::TempDir fresh;
      dir_.path.swap(fresh.path);  // each case in a folder of its own
      Prepare(c.folder);
      // The rows share the same check lines, so a failure names no row by itself; the trace adds
      // the arguments of the row to the message.
      SCOPED_TRACE(testing::PrintToString(c.arguments));
      // The reference run comes first and in the same folder, so whatever it writes is there when
      // the checked run starts. Only its standard output is used: its errors and its status are
      // not compared with anything.
      std::string output = c.same_output_as.empty() ? c.output : Run(c.same_output_as).output;
      RunResult result = Run(c.arguments);
      EXPECT_EQ(result.output, output);
      EXPECT_EQ(result.errors, c.errors);
      EXPECT_EQ(result.status, c.status);
      // Gives each object back the path it began with, before fresh goes out of scope at the end
      // of this round.
      dir_.path.swap(fresh.path);
    }
  }
  test::TempDir dir_;
};

// These strings must stay above the constants built from them, such as kNotWritten and
// kNoWindowOutput: strings at namespace scope in one source file are initialized in the order of
// their definitions, and one used too early would not yet be constructed.
const std::string kEnd = "Vold_KRT v2.2 end.\r\n";
const std::string kReadingOptions = "Reading configuration file Options.txt...\r\n";
const std::string kReadingImage = "Reading source hex file VoldPack.hex...\r\n";

// The whole standard output of a run whose parameter file does not open: no "Reading" line comes
// before the error, but the closing line still follows. --check ends without that closing line, so
// its rows spell the text out instead.
std::string NoInputFile(const std::string& name) {
  return "** ERROR: No Input file \"" + name + "\" found\r\n" + kEnd;
}
std::string Missing(const std::string& name) {
  return "vold_krt: " + name + ": No such file or directory\r\n";
}
// For a name that begins like an option but is near none of them. The tool still tries the name as
// a file, so the rows put Missing for the same name after this line.
std::string NoSuchOption(const std::string& name) {
  return "vold_krt: " + name + ": no such option or file (see vold_krt --help)\r\n";
}
// The variant for names that seem to ask for a listing: -v, --verbose, --list and /V. The last
// shows that the case of the letter counts, since /v itself is accepted.
std::string NoSuchListingOption(const std::string& name) {
  return "vold_krt: " + name +
         ": no such option or file; /v lists the parameters (see vold_krt --help)\r\n";
}
// For a misspelling close to a real option. In "--hlep" two letters differ from "--help" by
// position, l for e and e for l, which is still near enough to be offered.
std::string Nearest(const std::string& name, const std::string& option) {
  return "vold_krt: " + name + ": no such option or file; did you mean " + option + "?\r\n";
}
// The whole standard output of a run that succeeds with Options.txt and VoldPack.hex as its
// inputs. Only the target varies, so a row that reads other files cannot use it.
std::string Written(const std::string& target) {
  return kReadingOptions + kReadingImage + "Successful: new parameters stored in " + target +
         "\r\n" + kEnd;
}

TEST_F(Guidance, NamesAnUnknownOptionAsOneInEveryPlace) {
  // The hint comes before the system's reason, because the name is judged as an option before it
  // fails to open as a file. With --check the system's reason belongs to standard output and only
  // the hint goes to standard error, so that row divides the two differently from the --inspect
  // row.
  ExpectRuns({
      {{"PI"},
       {"--hlep"},
       NoInputFile("--hlep"),
       Nearest("--hlep", "--help") + Missing("--hlep"),
       1},
      {{"PI"}, {"-x"}, NoInputFile("-x"), NoSuchOption("-x") + Missing("-x"), 1},
      {{"PI"}, {"-v"}, NoInputFile("-v"), NoSuchListingOption("-v") + Missing("-v"), 1},
      {{"PI"},
       {"--verbose"},
       NoInputFile("--verbose"),
       NoSuchListingOption("--verbose") + Missing("--verbose"),
       1},
      {{"PI"},
       {"--list"},
       NoInputFile("--list"),
       NoSuchListingOption("--list") + Missing("--list"),
       1},
      {{"PI"}, {"/V"}, NoInputFile("/V"), NoSuchListingOption("/V") + Missing("/V"), 1},
      {{"PI"},
       {"Options.txt", "-s.hex"},
       kReadingOptions +
           "** ERROR: No .Hex file \"-s.hex\" found\r\n"
           "** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n" +
           kEnd,
       NoSuchOption("-s.hex") + Missing("-s.hex") +
           "vold_krt: Vold_KRT.hex: not written, since the source image was not accepted\r\n",
       1},
      // A target that does not exist yet is written all the same: the run
      // writes the name, so it is no unknown option.
      {{"PI"}, {"Options.txt", "VoldPack.hex", "-q"}, Written("-q"), "", 0},
      {{"PI"},
       {"--check", "--hlep"},
       "** ERROR: No Input file \"--hlep\" found\r\n"
       "vold_krt: --hlep: No such file or directory\r\n",
       Nearest("--hlep", "--help"),
       1},
      {{"PI"},
       {"--inspect", "-x.hex"},
       "** ERROR: No .Hex file \"-x.hex\" found\r\n" + kEnd,
       NoSuchOption("-x.hex") + Missing("-x.hex"),
       1},
  });
}

// The folder decides: -p.txt exists here, so it is read as a file and standard error stays empty,
// while in the test above -x does not exist and gets the hint. A lone "--" names nothing, so all
// three default names apply.
TEST_F(Guidance, AFileWhoseNameBeginsWithADashStillWorksAndDoubleDashEndsTheOptions) {
  const std::string reading_dash = "Reading configuration file -p.txt...\r\n";
  ExpectRuns({
      {{"DI"},
       {"-p.txt"},
       reading_dash + kReadingImage + "Successful: new parameters stored in Vold_KRT.hex\r\n" +
           kEnd,
       "",
       0},
      {{"DI"},
       {"--", "-p.txt", "VoldPack.hex", "out.hex"},
       reading_dash + kReadingImage + "Successful: new parameters stored in out.hex\r\n" + kEnd,
       "",
       0},
      // After "--", /v and --help are names like any other.
      {{"PI"}, {"--", "/v"}, NoInputFile("/v"), Missing("/v"), 1},
      {{"PI"}, {"--", "--help"}, NoInputFile("--help"), Missing("--help"), 1},
      {{"PI"}, {"--"}, Written("Vold_KRT.hex"), "", 0},
  });
}

// Here `what` is the part the file plays and `form` the command line to advise.
// DefaultHint("VoldPack.hex", "image", "vold_krt --inspect IMAGE") gives a line that begins
// "vold_krt: VoldPack.hex is the default image;" and ends with that command and the pointer to
// --help.
std::string DefaultHint(const std::string& name, const std::string& what, const std::string& form) {
  return "vold_krt: " + name + " is the default " + what +
         "; run vold_krt in the folder that holds it, or name the files: " + form +
         " (see vold_krt --help)\r\n";
}
const std::string kRunForm = "vold_krt PARAMETER_FILE SOURCE_IMAGE TARGET_IMAGE";

// What counts is whether the name was typed, not what it is. With only Options.txt present,
// {"Options.txt"} leaves the image to its default and gets image_hint, while {"Options.txt",
// "VoldPack.hex"} fails on the same file without it. An empty argument counts as not typed, as the
// row {"", "VoldPack.hex"} shows.
TEST_F(Guidance, SaysHowToRunWhenADefaultFileIsMissing) {
  const std::string options_hint = DefaultHint("Options.txt", "parameter file", kRunForm);
  const std::string image_hint = DefaultHint("VoldPack.hex", "source image", kRunForm);
  // Stands last on standard error, after the reason and any hint, since it tells the consequence:
  // the target was given up because of the source.
  const std::string not_written =
      "vold_krt: Vold_KRT.hex: not written, since the source image was not accepted\r\n";
  // There is no "Reading source hex file" line here, as the image never opened. The error about
  // the target follows all the same, so a refused source gives two error lines.
  const std::string no_image = kReadingOptions +
                               "** ERROR: No .Hex file \"VoldPack.hex\" found\r\n"
                               "** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n" +
                               kEnd;
  // The commands divide their messages differently. --inspect puts the error on standard output
  // and the reason on standard error; --extract keeps standard output empty, since that is where
  // it prints the parameter file; --check puts both error and reason on standard output and leaves
  // only the hint for standard error.
  ExpectRuns({
      {{""}, {}, NoInputFile("Options.txt"), Missing("Options.txt") + options_hint, 1},
      {{"I"}, {"/v"}, NoInputFile("Options.txt"), Missing("Options.txt") + options_hint, 1},
      {{"I"},
       {"", "VoldPack.hex"},
       NoInputFile("Options.txt"),
       Missing("Options.txt") + options_hint,
       1},
      {{"P"}, {}, no_image, Missing("VoldPack.hex") + image_hint + not_written, 1},
      {{"P"}, {"Options.txt"}, no_image, Missing("VoldPack.hex") + image_hint + not_written, 1},
      // A name the user typed gets the system's reason alone.
      {{"P"}, {"p.txt"}, NoInputFile("p.txt"), Missing("p.txt"), 1},
      {{"P"}, {"Options.txt", "VoldPack.hex"}, no_image, Missing("VoldPack.hex") + not_written, 1},
      {{""},
       {"--inspect"},
       "** ERROR: No .Hex file \"VoldPack.hex\" found\r\n" + kEnd,
       Missing("VoldPack.hex") + DefaultHint("VoldPack.hex", "image", "vold_krt --inspect IMAGE"),
       1},
      {{""},
       {"--extract"},
       "",
       "** ERROR: No .Hex file \"VoldPack.hex\" found\r\n" + Missing("VoldPack.hex") +
           DefaultHint("VoldPack.hex", "image", "vold_krt --extract IMAGE PARAMETER_FILE"),
       1},
      {{""},
       {"--check"},
       "** ERROR: No Input file \"Options.txt\" found\r\n" + Missing("Options.txt"),
       DefaultHint("Options.txt", "parameter file", "vold_krt --check PARAMETER_FILE"),
       1},
  });
}

// The wording for a plain run. The rows for /v, --inspect, --check and --batch spell out their own
// text, because the limit or its explanation differs.
std::string Ignored(const std::string& name) {
  return "vold_krt: " + name + ": ignored; the tool takes at most three names\r\n";
}

TEST_F(Guidance, WarnsAboutEachNamePastTheThirdBeforeTheRun) {
  // The rows with a last list compare standard output with the same command without the extra
  // name. This proves that the warning goes to standard error alone and that the ignored name
  // changes nothing in the result.
  ExpectRuns({
      {{"PI"},
       {"Options.txt", "VoldPack.hex", "out.hex", "extra", "more"},
       Written("out.hex"),
       Ignored("extra") + Ignored("more"),
       0},
      {{"PI"},
       {"/v", "long.txt", "VoldPack.hex", "lv.hex"},
       "",
       "vold_krt: lv.hex: ignored; the tool takes at most three names, and /v takes the first "
       "place, so the parameter file is Options.txt\r\n" +
           Missing("long.txt") +
           "vold_krt: VoldPack.hex: not written, since the source image was not accepted\r\n",
       1,
       {"/v", "long.txt", "VoldPack.hex"}},
      {{"PI"},
       {"--inspect", "VoldPack.hex", "extra"},
       "",
       "vold_krt: extra: ignored; --inspect takes at most one name\r\n",
       0,
       {"--inspect", "VoldPack.hex"}},
      {{"PI"},
       {"--check", "Options.txt", "extra"},
       "",
       "vold_krt: extra: ignored; --check takes at most one name\r\n",
       0,
       {"--check", "Options.txt"}},
      {{"PIC"},
       {"--batch", "club.csv", "VoldPack.hex", "Options.txt", "extra"},
       "",
       "vold_krt: extra: ignored; --batch takes at most three names\r\n",
       0,
       {"--batch", "club.csv", "VoldPack.hex", "Options.txt"}},
  });
}

// The parameters that the sample parameter file gives, as /v and --check
// list them.
std::string Listing(const ParameterSet& parameters) {
  // The listing is made by calling ListParameters in this process, with `captured` in place before
  // the call. The rows therefore check where the listing stands in the tool's output and which
  // parameters it shows; a change to its layout changes both sides alike.
  CapturedOutput captured;
  ListParameters(parameters, StandardOutput());
  return captured.output;
}

// Each hint that fits the command typed, one row a command line.
TEST_F(Guidance, FitsEachHintToTheCommandTyped) {
  // Has no line end, so that each row can add the clause that fits its command, such as ", and
  // --inspect reads an image". In an Intel HEX record the two digits after the colon are the data
  // length, 10 hex or 16, and the next four are the address, of which 420 are the first three
  // digits of 4200.
  const std::string no_window =
      ": no line begins \":10420\", the record of 16 data bytes at 4200 hex where the "
      "parameters go; it is a parameter file";
  // Also left without a line end, for the same use: --check and --batch finish the sentence in
  // different ways. The club.csv row cannot use it, since a table is no Intel HEX image and the
  // hint there stops after the count.
  const std::string no_lines =
      ": the file holds no parameter lines (lines beginning with \">\"), and 16 are needed; it "
      "is an Intel HEX image";
  // Rows for plain runs and --inspect expect this line on standard output; those for --extract and
  // --table expect it on standard error, because their standard output carries the parameter file
  // or the table.
  const std::string no_record =
      "** ERROR: No parameter record found in Hex file \"dl1abc-7.txt\"\r\n";
  // Hints follow from what the files hold as well as from the names. Where no third name is typed,
  // the advice says SOURCE_IMAGE instead of inventing a file. For the limit of two edits, "--chek"
  // lacks one letter of "--check" and is matched, while "--chxxx" differs from it in three and is
  // not. A target named -o or --inspect is written with status 0; the hint is only a warning.
  ExpectRuns({
      // /v takes the first place: the user's parameter file became the source.
      {{"PTF"},
       {"/v", "dl1abc-7.txt", "firmware.hex"},
       kReadingOptions + Listing(test::ReadParameterBytes(test::SampleParameterFile()).parameters) +
           "Reading source hex file dl1abc-7.txt...\r\n" + no_record +
           "** ERROR: Not able to write Hex file \"firmware.hex\"\r\n" + kEnd,
       "vold_krt: dl1abc-7.txt" + no_window +
           "\r\n"
           "vold_krt: /v takes the first place, so this run read Options.txt, took dl1abc-7.txt "
           "for the source image and firmware.hex for the target\r\n"
           "vold_krt: to list the parameters of dl1abc-7.txt, run vold_krt --check dl1abc-7.txt; "
           "to write an image, run vold_krt dl1abc-7.txt firmware.hex NEW.hex\r\n"
           "vold_krt: firmware.hex: not written, since the source image was not accepted\r\n",
       1},
      {{"PT"},
       {"/v", "dl1abc-7.txt"},
       kReadingOptions + Listing(test::ReadParameterBytes(test::SampleParameterFile()).parameters) +
           "Reading source hex file dl1abc-7.txt...\r\n" + no_record +
           "** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n" + kEnd,
       "vold_krt: dl1abc-7.txt" + no_window +
           "\r\n"
           "vold_krt: /v takes the first place, so this run read Options.txt, took dl1abc-7.txt "
           "for the source image and Vold_KRT.hex for the target\r\n"
           "vold_krt: to list the parameters of dl1abc-7.txt, run vold_krt --check dl1abc-7.txt; "
           "to write an image, run vold_krt dl1abc-7.txt SOURCE_IMAGE NEW.hex\r\n"
           "vold_krt: Vold_KRT.hex: not written, since the source image was not accepted\r\n",
       1},
      // A file of the other kind given to a command.
      {{"F"},
       {"--check", "firmware.hex"},
       "Reading configuration file firmware.hex...\r\n** ERROR: Wrong parameters\r\n"
       "vold_krt: firmware.hex" +
           no_lines + ", and --check reads a parameter file\r\n" + Listing(ParameterSet{}),
       "vold_krt: to see what the image holds, run vold_krt --inspect firmware.hex\r\n",
       1},
      {{"T"},
       {"--inspect", "dl1abc-7.txt"},
       "Reading source hex file dl1abc-7.txt...\r\n" + no_record + kEnd,
       "vold_krt: dl1abc-7.txt" + no_window +
           ", and --inspect reads an image\r\n"
           "vold_krt: to see what the parameter file sets, run vold_krt --check dl1abc-7.txt\r\n",
       1},
      {{"T"},
       {"--extract", "dl1abc-7.txt"},
       "",
       "Reading source hex file dl1abc-7.txt...\r\n" + no_record + "vold_krt: dl1abc-7.txt" +
           no_window +
           ", and --extract reads an image\r\n"
           "vold_krt: to see what the parameter file sets, run vold_krt --check dl1abc-7.txt\r\n",
       1},
      // The batch commands: the table first, then the image, then the
      // parameter file.
      {{"PIC"},
       {"--batch", "club.csv", "Options.txt", "VoldPack.hex"},
       "Reading table club.csv...\r\n"
       "Reading configuration file VoldPack.hex...\r\n** ERROR: Wrong parameters\r\n"
       "Reading source hex file Options.txt...\r\n"
       "** ERROR: No parameter record found in Hex file \"Options.txt\"\r\n"
       "** ERROR: No image written from table \"club.csv\"\r\n" +
           kEnd,
       "vold_krt: VoldPack.hex" + no_lines +
           ", and the parameter file comes after the source image\r\n"
           "vold_krt: club.csv: no column gives DestinationCall, DestinationSsid, Flags, "
           "SuspendTime, MessageToCall, Flags2, and no parameter file gives them\r\n"
           "vold_krt: Options.txt: no line begins \":10420\", the record of 16 data bytes at "
           "4200 hex where the parameters go; it is a parameter file, and the source image comes "
           "after the table\r\n",
       1},
      {{"T"},
       {"--table", "dl1abc-7.txt"},
       "Target,SourceCall,SourceSsid,DestinationCall,DestinationSsid,Flags,SuspendTime,"
       "MessageToCall,ObjectName,Flags2\r\n",
       "Reading source hex file dl1abc-7.txt...\r\n" + no_record + "vold_krt: dl1abc-7.txt" +
           no_window +
           ", and --table reads images\r\n"
           "vold_krt: to see what the parameter file sets, run vold_krt --check dl1abc-7.txt\r\n",
       1},
      {{"C"},
       {"club.csv", "--batch"},
       "Reading configuration file club.csv...\r\n** ERROR: Wrong parameters\r\n" + kEnd,
       "vold_krt: --batch: options go first, as in vold_krt --batch club.csv\r\n"
       "vold_krt: club.csv: the file holds no parameter lines (lines beginning with \">\"), and "
       "16 are needed\r\n",
       1},
      {{"C"},
       {"--bacth", "club.csv"},
       NoInputFile("--bacth"),
       Nearest("--bacth", "--batch") + Missing("--bacth"),
       1},
      // The tool's own option in a later place.
      {{"T"},
       {"dl1abc-7.txt", "--check"},
       "Reading configuration file dl1abc-7.txt...\r\n"
       "** ERROR: No .Hex file \"--check\" found\r\n"
       "** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n" +
           kEnd,
       "vold_krt: --check: options go first, as in vold_krt --check dl1abc-7.txt\r\n" +
           Missing("--check") +
           "vold_krt: Vold_KRT.hex: not written, since the source image was not accepted\r\n",
       1},
      // /v is no name to give the option.
      {{"PI"},
       {"/v", "--check"},
       kReadingOptions + Listing(test::ReadParameterBytes(test::SampleParameterFile()).parameters) +
           "** ERROR: No .Hex file \"--check\" found\r\n"
           "** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n" +
           kEnd,
       "vold_krt: --check: options go first, as in vold_krt --check\r\n" + Missing("--check") +
           "vold_krt: Vold_KRT.hex: not written, since the source image was not accepted\r\n",
       1},
      {{"PI"},
       {"Options.txt", "VoldPack.hex", "--inspect"},
       Written("--inspect"),
       "vold_krt: --inspect: options go first, as in vold_krt --inspect Options.txt\r\n",
       0},
      // A misspelled option: the nearest, within two edits.
      {{"PI"},
       {"--chek"},
       NoInputFile("--chek"),
       Nearest("--chek", "--check") + Missing("--chek"),
       1},
      {{"PI"},
       {"--inpsect", "VoldPack.hex"},
       NoInputFile("--inpsect"),
       Nearest("--inpsect", "--inspect") + Missing("--inpsect"),
       1},
      {{"PI"},
       {"--extarct", "VoldPack.hex"},
       NoInputFile("--extarct"),
       Nearest("--extarct", "--extract") + Missing("--extarct"),
       1},
      {{"PI"}, {"-help"}, NoInputFile("-help"), Nearest("-help", "--help") + Missing("-help"), 1},
      {{"PI"},
       {"--verison"},
       NoInputFile("--verison"),
       Nearest("--verison", "--version") + Missing("--verison"),
       1},
      // Three edits away: no option is near.
      {{"PI"},
       {"--chxxx"},
       NoInputFile("--chxxx"),
       NoSuchOption("--chxxx") + Missing("--chxxx"),
       1},
      // The name of the file to write, as other tools name their output.
      {{"PI"},
       {"Options.txt", "VoldPack.hex", "-o"},
       Written("-o"),
       "vold_krt: -o: taken as the name of the target image; the target is the third name, "
       "with no option before it\r\n",
       0},
      {{"PI"},
       {"Options.txt", "VoldPack.hex", "--output", "dl1abc-7.hex"},
       Written("--output"),
       "vold_krt: --output: taken as the name of the target image; the target is the third "
       "name, with no option before it\r\n"
       "vold_krt: dl1abc-7.hex: ignored; the tool takes at most three names\r\n",
       0},
      // A target in a folder that does not exist: the folder is named, and
      // nothing is made.
      {{"PI"},
       {"Options.txt", "VoldPack.hex", "images/dl1abc-7.hex"},
       kReadingOptions + kReadingImage +
           "** ERROR: Not able to write Hex file \"images/dl1abc-7.hex\"\r\n" + kEnd,
       "vold_krt: images/dl1abc-7.hex: the folder images/ does not exist\r\n",
       1},
      {{"PI"},
       {"Options.txt", "VoldPack.hex", "a/b/c.hex"},
       kReadingOptions + kReadingImage + "** ERROR: Not able to write Hex file \"a/b/c.hex\"\r\n" +
           kEnd,
       "vold_krt: a/b/c.hex: the folder a/b/ does not exist\r\n",
       1},
      // After "--" it is a name like any other.
      {{"PI"}, {"--", "Options.txt", "VoldPack.hex", "-o"}, Written("-o"), "", 0},
  });
}

// Whether the folder holds only these names: no temporary file is left.
void ExpectOnly(const test::TempDir& dir, std::vector<std::string> names) {
  // The list is taken by value so that it can be sorted here, and callers may give the names in
  // any order. The comparison is exact: a file too many fails it just as a missing one does, and a
  // subfolder counts as one name without its contents.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.Names(), names);
}

TEST_F(Guidance, MakesNoFolderForATargetInOne) {
  // Works in dir_ itself and not through ExpectRuns, which gives dir_ its own path back after each
  // row, so the folder of a row could not be looked at afterwards.
  Prepare({"PI"});
  EXPECT_EQ(Run({"Options.txt", "VoldPack.hex", "images/dl1abc-7.hex"}).status, 1);
  // A folder images/ made on the way to the failure would show here as a third name.
  ExpectOnly(dir_, {"Options.txt", "VoldPack.hex"});
}

TEST_F(Guidance, ExtractWritesItsFileWholeAndOnlyWhenItSucceeds) {
  Prepare({"PI"});
  // The image is made by the tool from the sample parameter file, so its parameters are surely
  // ones that a parameter file can give, which --extract needs to succeed.
  ASSERT_EQ(Run({"Options.txt", "VoldPack.hex", "dev1.hex"}).status, 0);
  // What --extract prints without a file name is the reference for the rest of the test: the named
  // file must hold these same bytes after success and keep them after each refusal.
  RunResult printed = Run({"--extract", "dev1.hex"});
  ASSERT_EQ(printed.status, 0);
  RunResult written = Run({"--extract", "dev1.hex", "dev1.txt"});
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.output, "");
  EXPECT_EQ(written.errors, "Reading source hex file dev1.hex...\r\n");
  EXPECT_EQ(test::ReadBytes(dir_.Path("dev1.txt")), printed.output);
  // Over an existing file too.
  test::WriteBytes(dir_.Path("dev1.txt"), "old\r\n");
  // Equality with the printed text shows that the old content was replaced as a whole and not
  // added to or partly overwritten.
  EXPECT_EQ(Run({"--extract", "dev1.hex", "dev1.txt"}).status, 0);
  EXPECT_EQ(test::ReadBytes(dir_.Path("dev1.txt")), printed.output);

  // The bundled example holds a Flags2 no parameter file gives.
  test::WriteBytes(dir_.Path("example.hex"), test::ReadExample("VoldPack.hex"));
  // Flags2 is 215, or 11010111 in binary; without the two high bits, worth 192, the low six give
  // 23. The refusal comes after the image was read, and the good dev1.txt from the step before
  // must survive it.
  RunResult refused = Run({"--extract", "example.hex", "dev1.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors,
            "Reading source hex file example.hex...\r\n"
            "vold_krt: example.hex: no parameter file gives what this image holds: Flags2 is "
            "215, whose low six bits give 23, more than 9\r\n"
            "vold_krt: to see what the image holds, run vold_krt --inspect example.hex\r\n");
  EXPECT_EQ(test::ReadBytes(dir_.Path("dev1.txt")), printed.output);
  RunResult missing = Run({"--extract", "missing.hex", "dev1.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(test::ReadBytes(dir_.Path("dev1.txt")), printed.output);
  // The folder is named up to its last slash, and the check of names below shows that no part of
  // no/such/dir/ was created.
  RunResult unwritable = Run({"--extract", "dev1.hex", "no/such/dir/p.txt"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.errors,
            "Reading source hex file dev1.hex...\r\n"
            "vold_krt: no/such/dir/p.txt: the folder no/such/dir/ does not exist\r\n");
  ExpectOnly(dir_, {"Options.txt", "VoldPack.hex", "dev1.hex", "dev1.txt", "example.hex"});
}

// As cp does, the tool never overwrites by mistake a file that the run
// reads: the parameter file as the target, however named, or the image as
// the file of --extract. The source image as the target stays allowed.
TEST_F(Guidance, RefusesATargetThatIsTheFileTheRunReads) {
  // The runs in the loop share this folder, so each needs Options.txt as the run before left it.
  // The copy taken here is compared after each run.
  Prepare({"PI"});
  const std::string parameters = test::ReadBytes(dir_.Path("Options.txt"));
  std::filesystem::create_directory(dir_.Path("sub"));
  // A hard link has a path of its own and shares only the file, so comparing names, even cleaned
  // ones, would not find this case. "./Options.txt" covers the other spelling of the same path.
  std::filesystem::create_hard_link(dir_.Path("Options.txt"), dir_.Path("hard.txt"));
  std::vector<std::string> targets = {"Options.txt", "./Options.txt", "hard.txt"};
#ifndef _WIN32
  // The test programs cannot make a symbolic link under Wine.
  std::filesystem::create_symlink("../Options.txt", dir_.Path("sub/link.txt"));
  targets.push_back("sub/link.txt");
#endif
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    RunResult result = Run({"Options.txt", "VoldPack.hex", target});
    // Both "Reading" lines are expected: the source was read without an error, and the refusal
    // concerns the target alone.
    EXPECT_EQ(result.output, kReadingOptions + kReadingImage +
                                 "** ERROR: Not able to write Hex file \"" + target + "\"\r\n" +
                                 kEnd);
    EXPECT_EQ(result.errors, "vold_krt: " + target +
                                 ": the target is the parameter file Options.txt that this run "
                                 "reads; it is left as it was\r\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::ReadBytes(dir_.Path("Options.txt")), parameters);
  }
  ASSERT_EQ(Run({"Options.txt", "VoldPack.hex", "dev1.hex"}).status, 0);
  const std::string image = test::ReadBytes(dir_.Path("dev1.hex"));
  // Source and file to write are spelled differently, "dev1.hex" and "./dev1.hex", so equal
  // strings cannot be what the refusal rests on.
  RunResult extract = Run({"--extract", "dev1.hex", "./dev1.hex"});
  EXPECT_EQ(extract.status, 1);
  EXPECT_EQ(extract.errors,
            "Reading source hex file dev1.hex...\r\n"
            "vold_krt: ./dev1.hex: the file to write is the image dev1.hex that this run reads; "
            "it is left as it was\r\n");
  EXPECT_EQ(test::ReadBytes(dir_.Path("dev1.hex")), image);
  // The counterpart to the refusals above: here one name is both source and target, and the run
  // must succeed.
  EXPECT_EQ(Run({"Options.txt", "dev1.hex", "dev1.hex"}).status, 0);
  ExpectOnly(dir_, {"Options.txt", "VoldPack.hex", "dev1.hex", "hard.txt", "sub"});
}

#ifndef _WIN32
// Runs the built tool in `dir` with the shell redirections `redirections`.
int RunWith(const test::TempDir& dir, const std::string& arguments,
            const std::string& redirections) {
  // With exec the tool takes the place of the shell, so the status or signal seen by std::system
  // is the tool's own. The redirections are put in unquoted, as the shell must interpret them.
  std::string command = "cd '" + dir.path + "' && exec " + test::ToolShellCommand() + " " +
                        arguments + " " + redirections;
  // std::system returns a wait status, not the exit status. An ordinary exit gives its code; an
  // end by a signal gives 128 plus the signal's number, as shells do, so signal 9 would give 137
  // and fail the comparisons with 0, 1 and 9.
  int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A failing standard error is ignored, as normal runs ignore it; a closed
// one gets /dev/null, so that no file the tool opens takes its place and
// receives a message.
TEST_F(Guidance, ExtractIgnoresAStandardErrorThatIsClosedOrFull) {
  Prepare({"PI"});
  ASSERT_EQ(Run({"Options.txt", "VoldPack.hex", "dev1.hex"}).status, 0);
  const std::string printed = Run({"--extract", "dev1.hex"}).output;
  // "2>&-" starts the tool with descriptor 2 closed, while a write to /dev/full fails with "no
  // space left". The first case would let the next file opened take number 2; the second gives a
  // descriptor that opens well and fails on writing.
  for (const char* errors : {"2>&-", "2>/dev/full"}) {
    SCOPED_TRACE(errors);
    EXPECT_EQ(RunWith(dir_, "--extract dev1.hex", "> out.txt " + std::string(errors)), 0);
    EXPECT_EQ(test::ReadBytes(dir_.Path("out.txt")), printed);
    EXPECT_EQ(RunWith(dir_, "--extract dev1.hex dev1.txt", errors), 0);
    EXPECT_EQ(test::ReadBytes(dir_.Path("dev1.txt")), printed);
    // A refusal is still told by the status alone.
    EXPECT_EQ(RunWith(dir_, "--extract missing.hex dev2.txt", errors), 1);
  }
  // A closed standard output is still a failure to write it.
  EXPECT_EQ(RunWith(dir_, "--extract dev1.hex", ">&- 2>/dev/null"), 9);
  // A plain run with a closed standard output fails too, and dev3.hex is absent from the names
  // checked below, so no target may be left from it.
  EXPECT_EQ(RunWith(dir_, "Options.txt VoldPack.hex dev3.hex", ">&- 2>/dev/null"), 9);
  ExpectOnly(dir_, {"Options.txt", "VoldPack.hex", "dev1.hex", "dev1.txt", "out.txt"});
}

// A user other than root, for what root may do and others may not.
constexpr unsigned kUser = 65534, kOtherUser = 65533;

// Runs the built tool in `dir` as `user`: root switches to it with
// setpriv, or else runuser; a user who is not root runs it as itself.
// Empty `why_not` when it ran.
RunResult RunAsUser(const test::TempDir& dir, unsigned user,
                    const std::vector<std::string>& arguments, std::string& why_not) {
  // The caller must look at why_not before the result: when no switch of user is possible, the
  // result comes back unfilled and says nothing about the tool.
  RunResult result;
  // A copy of the tool that any user may run, wherever the build lies.
  static test::TempDir tool_dir;
  // The initializer of a local static runs once, on the first call, so the tool is copied a single
  // time for all tests. tool_dir must be declared before it, because the lambda uses that folder,
  // and being static it lasts as long as the copy is needed.
  static const std::string tool = [] {
    std::string copy = tool_dir.Path("vold_krt");
    std::filesystem::copy_file(VOLD_KRT_BINARY, copy);
    // Another user needs search permission on the folder as well as execute permission on the
    // file; either one alone would not let the tool start.
    chmod(tool_dir.path.c_str(), 0755);
    chmod(copy.c_str(), 0755);
    return copy;
  }();
  std::string id = std::to_string(user);
  std::string switch_user;
  // Each way of switching is first tried with the harmless command `true`. A program that is
  // absent or may not switch users is thus told apart from a failure of the tool itself.
  if (geteuid() == 0) {
    if (std::system(
            ("setpriv --reuid=" + id + " --regid=" + id + " --clear-groups true > /dev/null 2>&1")
                .c_str()) == 0) {
      switch_user = "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
    } else if (std::system(("runuser -u \\#" + id + " -- true > /dev/null 2>&1").c_str()) == 0) {
      // The backslash keeps the shell from taking # as the start of a comment, which would cut off
      // the rest of the command. The blank at the end is needed, as the tool's command is joined
      // on directly.
      switch_user = "runuser -u \\#" + id + " -- ";
    } else {
      why_not = "neither setpriv nor runuser can switch to another user here";
      return result;
    }
  }
  // The captured output goes to a folder of its own; files for it in `dir` would upset the tests
  // that check which names are left there.
  test::TempDir scratch;
  chmod(scratch.path.c_str(), 0777);
  // The shell changes folder and opens the output files as the calling user, and only then does
  // exec hand over to the program that switches user. The single quotes added below keep blanks
  // and empty arguments intact, but an argument must not contain a single quote itself.
  std::string command =
      "cd '" + dir.path + "' && exec " + switch_user + test::ToolShellCommand(tool);
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " > '" + scratch.Path("out") + "' 2> '" + scratch.Path("errors") + "'";
  int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.output = test::ReadBytes(scratch.Path("out"));
  result.errors = test::ReadBytes(scratch.Path("errors"));
  return result;
}

// Both inputs are read without complaint and only the target is refused. The reason is not part of
// this text; the tests check it on standard error.
const std::string kNotWritten = kReadingOptions + kReadingImage +
                                "** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n" + kEnd;

// As cp does: a target the user made read-only is not replaced, even where
// its folder lets the user replace it; root may.
TEST_F(Guidance, RefusesATargetTheUserMayNotWriteUnlessRoot) {
  Prepare({"PI"});
  // The folder is open to everyone, so the user could create a file here and rename it over the
  // target. The refusal can then come only from the mode 0444 of the target.
  chmod(dir_.path.c_str(), 0777);
  test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
  chmod(dir_.Path("Vold_KRT.hex").c_str(), 0444);
  // Under root the run is made as kUser, and the target is given to that user, so the refused user
  // is the file's owner in both cases. Otherwise the present user already owns the file and no
  // switch is needed.
  unsigned user = geteuid() == 0 ? kUser : geteuid();
  if (geteuid() == 0 && chown(dir_.Path("Vold_KRT.hex").c_str(), kUser, kUser) != 0)
    GTEST_SKIP() << "cannot give the target to another user";
  std::string why_not;
  RunResult result = RunAsUser(dir_, user, {}, why_not);
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  EXPECT_EQ(result.output, kNotWritten);
  EXPECT_EQ(result.errors, "vold_krt: Vold_KRT.hex: Permission denied\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(test::ReadBytes(dir_.Path("Vold_KRT.hex")), "precious\r\n");
  ExpectOnly(dir_, {"Options.txt", "VoldPack.hex", "Vold_KRT.hex"});
  // The rest needs root, for whom the same target with the same mode 0444 must be replaced. Run,
  // unlike RunAsUser, keeps the user of the test.
  if (geteuid() != 0) return;
  RunResult as_root = Run({});
  EXPECT_EQ(as_root.status, 0) << as_root.errors;
  EXPECT_NE(test::ReadBytes(dir_.Path("Vold_KRT.hex")), "precious\r\n");
}

// In a folder of mode 1777 (/tmp, say) only a file's owner may replace it.
TEST_F(Guidance, SaysWhyAStickyFolderKeepsAnotherUsersTarget) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
  Prepare({"PI"});
  chmod(dir_.path.c_str(), 01777);
  test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
  // Mode 0666 lets anyone write the file, which rules out the refusal of the test above. What
  // remains is the sticky bit: the run is made as kUser, who owns neither the file, given to
  // kOtherUser below, nor the folder, made by root.
  chmod(dir_.Path("Vold_KRT.hex").c_str(), 0666);
  ASSERT_EQ(chown(dir_.Path("Vold_KRT.hex").c_str(), kOtherUser, kOtherUser), 0);
  std::string why_not;
  RunResult result = RunAsUser(dir_, kUser, {}, why_not);
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  EXPECT_EQ(result.output, kNotWritten);
  EXPECT_EQ(result.errors,
            "vold_krt: Vold_KRT.hex: the folder lets only a file's owner replace it (its "
            "sticky bit is set)\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(test::ReadBytes(dir_.Path("Vold_KRT.hex")), "precious\r\n");
  ExpectOnly(dir_, {"Options.txt", "VoldPack.hex", "Vold_KRT.hex"});
}
#endif

}  // namespace
}  // namespace vold

namespace vold {
namespace {

// This and the next constant have no line end, because they are compared with single lines that
// SplitCrLf has taken apart.
const std::string kNoWindow =
    "vold_krt: VoldPack.hex: no line begins \":10420\", the record of 16 data bytes at 4200 hex "
    "where the parameters go";
const std::string kNotAccepted =
    "vold_krt: Vold_KRT.hex: not written, since the source image was not accepted";

// Takes the error line without its line end and builds the whole standard output around it. The
// "Reading source hex file" line is included, so it fits an image that opened and was then
// refused, not one that could not be opened.
std::string RefusedOutput(const std::string& error) {
  return kReadingOptions + kReadingImage + error +
         "\r\n** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n" + kEnd;
}
const std::string kNoWindowOutput =
    RefusedOutput("** ERROR: No parameter record found in Hex file \"VoldPack.hex\"");

// An image without the window that is broken as well: its first record
// fault is told, then the missing window.
TEST_F(Guidance, NamesTheFirstFaultOfADamagedImageWithoutAWindow) {
  // The 100 lies beyond the 40 lines, so the image has no window even before it is damaged; the
  // images elsewhere with 40 and 20 have one.
  const std::vector<std::string> good = test::MakeImageLines(40, 100);
  // Copies the good image and replaces one line, so each case has just one fault. Lines count from
  // 1 as in the tool's messages: with(5, ...) changes image[4], and the new text is made from
  // good[4].
  auto with = [&](size_t line, const std::string& text) {
    std::vector<std::string> image = good;
    image[line - 1] = text;
    return test::JoinLines(image);
  };
  const struct {
    std::string image;
    size_t bad_line;
  } cases[] = {
      {test::JoinLines(std::vector<std::string>(good.begin(), good.begin() + 30)), 31},
      {with(5, good[4].substr(0, 12) + "G" + good[4].substr(13)), 5},
      {with(7, good[6].substr(1)), 7},
      {with(3, "# a comment"), 3},
      {with(9, good[8].substr(0, good[8].size() - 2) + "00"), 9},
  };
  // Only the parameter file is made here, since each case writes its own VoldPack.hex over the
  // last one. Sharing the folder works because every run is refused and leaves no target for the
  // next.
  Prepare({"P"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad_line);
    test::WriteBytes(dir_.Path("VoldPack.hex"), c.image);
    RunResult result = Run({});
    EXPECT_EQ(result.output, kNoWindowOutput);
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> errors = test::SplitCrLf(result.errors);
    // Must be ASSERT: the checks below index three lines, and with fewer they would read past the
    // end of the vector.
    ASSERT_EQ(errors.size(), 3u) << result.errors;
    // Position 0 means that the line begins with this text. File, line number and the word "error"
    // are fixed, while the description of the fault after them is left open.
    EXPECT_EQ(errors[0].find("VoldPack.hex:" + std::to_string(c.bad_line) + ": error: "), 0u)
        << errors[0];
    EXPECT_EQ(errors[1], kNoWindow);
    EXPECT_EQ(errors[2], kNotAccepted);
  }
}

TEST_F(Guidance, SaysWhenTheImageAndTheParameterFileAreInEachOthersPlaces) {
  // In the first row the run ends at the parameter file, so neither the source nor the target is
  // mentioned. In the second Options.txt is good as the parameter file and fails only as the
  // source, so the hint speaks of the second place and the line about the unwritten target
  // follows.
  ExpectRuns({
      {{"PI"},
       {"VoldPack.hex", "Options.txt", "out.hex"},
       "Reading configuration file VoldPack.hex...\r\n** ERROR: Wrong parameters\r\n" + kEnd,
       "vold_krt: VoldPack.hex: the file holds no parameter lines (lines beginning with \">\"), "
       "and 16 are needed; it is an Intel HEX image, and the parameter file comes first\r\n",
       1},
      {{"PI"},
       {"Options.txt", "Options.txt", "out.hex"},
       kReadingOptions +
           "Reading source hex file Options.txt...\r\n"
           "** ERROR: No parameter record found in Hex file \"Options.txt\"\r\n"
           "** ERROR: Not able to write Hex file \"out.hex\"\r\n" +
           kEnd,
       "vold_krt: Options.txt: no line begins \":10420\", the record of 16 data bytes at 4200 "
       "hex where the parameters go; it is a parameter file, and the source image comes "
       "second\r\n"
       "vold_krt: out.hex: not written, since the source image was not accepted\r\n",
       1},
  });
}

}  // namespace
}  // namespace vold
