/*
 * Tests the layer that lets a web page run the command line tool: arguments are split, files
 * stored in a folder, the tool run with its output captured, and the result turned into values for
 * a page. Tests that need files store them first, because the runs and the file functions find
 * them by bare name. A RunOutput carries the status, the output bytes, the diagnostics and how the
 * run ended, and ValuesOf reads the last of these. Several tests compare two routes to the same
 * result, such as a parsed file against the fields it was made from.
 */
#include "web/web_session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "in_folder.h"
#include "params/parameter_writer.h"
#include "test_support.h"
#include "web/page_view.h"

namespace vold::web {
namespace {

using test::InFolder;

using WebSession = InFolder;

// The zero ends an argument rather than separating two, so an empty argument can be given: the 12
// bytes of the second case end in two zeros and give a third, empty one. Text after the last zero
// still counts, as "x" shows. The lengths are spelled out because a literal alone would stop at
// its first zero.
TEST(WebSessionArguments, EachArgumentEndsInAByteZero) {
  EXPECT_EQ(SplitArguments(std::string_view("", 0)), std::vector<std::string>{});
  EXPECT_EQ(SplitArguments(std::string_view("/v\0a b.hex\0\0", 12)),
            (std::vector<std::string>{"/v", "a b.hex", ""}));
  EXPECT_EQ(SplitArguments(std::string_view("--inspect\0x", 11)),
            (std::vector<std::string>{"--inspect", "x"}));
}

TEST_F(WebSession, RunsTheToolWithItsOutputKeptByteForByte) {
  ASSERT_TRUE(StoreFile("Options.txt", test::SampleParameterFile()));
  ASSERT_TRUE(StoreFile("VoldPack.hex", test::JoinLines(test::MakeImageLines(40, 20))));
  // With /v the parameters come from Options.txt, and the empty second argument keeps the default
  // source, VoldPack.hex. That is why the two files were stored under exactly these names.
  RunOutput run = RunCaptured({"/v", "", "out.hex"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.starts_with("Reading configuration file Options.txt...\r\n"));
  // Zero bytes in the listing must come through the capture. The length 4 is needed for the same
  // reason: without it the searched text would be empty and found everywhere.
  EXPECT_NE(run.output.find(std::string("\0\0\r\n", 4)), std::string::npos);  // the listing
  EXPECT_TRUE(
      run.output.ends_with("Successful: new parameters stored in out.hex\r\n"
                           "Vold_KRT v2.2 end.\r\n"));
  std::string target;
  EXPECT_TRUE(LoadFile("out.hex", target));
  // As many lines as the source image had: the parameters replace data and add no records.
  EXPECT_EQ(test::SplitCrLf(target).size(), 40u);

  // Nothing of a run stays in the next one's output.
  run = RunCaptured({"none.txt"});
  // A failed run reports its status and leaves the caller running, so the next run can follow in
  // the same process.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "** ERROR: No Input file \"none.txt\" found\r\nVold_KRT v2.2 end.\r\n");
  EXPECT_FALSE(LoadFile("none.txt", target));
}

TEST_F(WebSession, RemovesEveryFileOfTheFolder) {
  ASSERT_TRUE(StoreFile("a.hex", "x"));
  // An empty file has to go as well.
  ASSERT_TRUE(StoreFile("b.txt", ""));
  RemoveAllFiles();
  EXPECT_TRUE(dir_.Names().empty());
}

TEST_F(WebSession, FindsTheParameterLinesAsTheReaderDoes) {
  // The two lists run side by side: file_lines[i] is the line, counted from 1, on which texts[i]
  // stands. Lines that are no parameter lines are counted too, so the third case gives 2 and 4.
  struct Case {
    std::string file;
    std::vector<std::string> texts;
    std::vector<size_t> file_lines;
  };
  const Case cases[] = {
      {"", {}, {}},
      {">a\r\n", {"a"}, {1}},
      {"comment\r\n>  n0call  \r\n\r\n> 9\r\n", {"  n0call  ", " 9"}, {2, 4}},
      // Only a ">" first makes a parameter line; a second ">" is text.
      {" >x\r\n\t>y\r\n>>z\r\n>\r\n", {">z", ""}, {3, 4}},
      // Lines end at CR, LF or CR LF; a Ctrl-Z ends the file.
      {">a\n>b\r>c\r\n>d\x1a>e\r\n", {"a", "b", "c", "d"}, {1, 2, 3, 4}},
      // A long line keeps what the reader keeps of it.
      {">" + std::string(300, 'Q') + "\r\n>R", {std::string(254, 'Q'), "R"}, {1, 2}},
      // A UTF-8 byte order mark is passed over, only at the very start.
      {"\xEF\xBB\xBF>a\r\n\xEF\xBB\xBF>b\r\n", {"a"}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(StoreFile("p.txt", c.file));
    ParameterLines lines;
    ASSERT_TRUE(FindParameterLines("p.txt", lines));
    EXPECT_EQ(lines.texts, c.texts);
    EXPECT_EQ(lines.file_lines, c.file_lines);
  }
  ParameterLines lines;
  // A missing file gives false, while the empty file above gives true with no lines; a caller must
  // tell the two apart.
  EXPECT_FALSE(FindParameterLines("missing.txt", lines));
}

// A file goes by what it holds, whatever its name.
TEST_F(WebSession, LooksAtAFileAsCaptureFindsIt) {
  std::vector<std::string> image = test::MakeImageLines(40, 20);
  std::vector<std::string> damaged = image;
  // Changes the last digit of the tenth record, always to a different one, so the record keeps its
  // form but its checksum no longer fits.
  damaged[9].back() = damaged[9].back() == '0' ? '1' : '0';
  // The damaged image is still an image: the kind says what the file is meant to be, and the
  // outcome says whether it can be used.
  const std::pair<std::string, FileKind> cases[] = {
      {test::JoinLines(image), FileKind::kImage},
      {test::JoinLines(damaged), FileKind::kImage},
      {test::SampleParameterFile(), FileKind::kParameterFile},
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), FileKind::kNeither},
      {"", FileKind::kNeither},
  };
  // Every case is stored under the same name, so the name cannot be what decides.
  for (const auto& [bytes, kind] : cases) {
    ASSERT_TRUE(StoreFile("file.txt", bytes));
    EXPECT_EQ(LookAt("file.txt").kind, kind) << bytes.substr(0, 20);
  }
  ASSERT_TRUE(StoreFile("a.hex", test::JoinLines(image)));
  EXPECT_TRUE(Accepts(LookAt("a.hex").outcome));
  ASSERT_TRUE(StoreFile("a.hex", test::JoinLines(damaged)));
  EXPECT_EQ(LookAt("a.hex").outcome.record_fault, RecordFault::kChecksum);
  // A file that cannot be opened has a kind of its own and is not mixed up with one that holds
  // neither.
  EXPECT_EQ(LookAt("missing.hex").kind, FileKind::kUnreadable);
}

TEST_F(WebSession, FieldsMakeAParameterFileThatGivesThemBack) {
  FieldTexts fields;
  // Each field gets a text of its own, "v1" and up, so that a swapped or shifted field shows. The
  // four set below are those easily lost on the way: outer blanks, a leading ">", an empty text
  // and bytes that are not printable ASCII.
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = "v" + std::to_string(i + 1);
  fields[0] = "  n0call ";
  fields[11] = ">HOME";
  fields[12] = "";
  fields[13] = std::string("\xe4\t\x01", 3);
  ASSERT_TRUE(StoreFile("Options.txt", ParameterFileText(fields)));
  ParameterLines lines;
  ASSERT_TRUE(FindParameterLines("Options.txt", lines));
  EXPECT_EQ(FieldTextsOf(lines), fields);

  // The reader takes the file: sixteen parameter lines, values as typed.
  RunOutput run = RunCaptured({"Options.txt", "none.hex"});
  EXPECT_TRUE(
      run.output.starts_with("Reading configuration file Options.txt...\r\n"
                             "** ERROR: No .Hex file \"none.hex\" found\r\n"));
}

TEST(WebSessionFields, MoreOrFewerThanSixteenParameterLinesFillTheFirstSixteenFields) {
  // The seventeenth line has no field and is dropped. Afterwards only texts is cut to two; the
  // fields beyond it must come out empty, not keep what the earlier call gave.
  ParameterLines lines;
  for (int i = 1; i <= 17; ++i) {
    lines.texts.push_back(std::to_string(i));
    lines.file_lines.push_back(static_cast<size_t>(i));
  }
  FieldTexts fields = FieldTextsOf(lines);
  EXPECT_EQ(fields[0], "1");
  EXPECT_EQ(fields[15], "16");
  lines.texts.resize(2);
  fields = FieldTextsOf(lines);
  EXPECT_EQ(fields[1], "2");
  EXPECT_EQ(fields[2], "");
  EXPECT_EQ(fields[15], "");
}

TEST(WebSessionFields, TextsWithALineEndOrCtrlZCannotStandOnAParameterLine) {
  // Tabs, control characters and even a zero byte may stand on a line. CR, LF and Ctrl-Z may not,
  // because the reader ends the line or the file there and the rest of the value would be lost.
  EXPECT_TRUE(FitsOnOneLine(""));
  EXPECT_TRUE(FitsOnOneLine(std::string("a\tb\x01\0\xff", 6)));
  for (const char* text : {"a\rb", "a\nb", "a\x1a"}) EXPECT_FALSE(FitsOnOneLine(text)) << text;
}

TEST(WebSessionDiagnostics, ARunGivesItsDiagnosticsAsValues) {
  test::TempDir dir;
  // Declared after dir, so it is destroyed first, while the folder still exists.
  test::WorkingIn working(dir.path);
  std::vector<std::string> values = test::SampleParameterValues();
  values[0] = "N0CALLXY";
  test::WriteBytes("p.txt", test::ParameterLines(values));
  RunOutput run = RunCaptured({"--check", "p.txt"});
  ASSERT_EQ(run.diagnostics.size(), 1u);
  const Diagnostic& warning = run.diagnostics[0];
  EXPECT_EQ(warning.kind, DiagnosticKind::kAtLine);
  EXPECT_EQ(warning.severity, Severity::kWarning);
  EXPECT_EQ(warning.file, "p.txt");
  EXPECT_EQ(warning.line, 1u);
  EXPECT_EQ(warning.parameter, 1u);
  // The printed line is built from the same values, so a page that shows the diagnostic and a
  // terminal that shows the line say the same.
  EXPECT_NE(run.output.find("p.txt:1: warning: " + warning.text + "\r\n"), std::string::npos);
  EXPECT_EQ(PlaceOf(warning), Place::kField);
  EXPECT_EQ(RunCaptured({"--check", "missing.txt"}).diagnostics.front().kind,
            DiagnosticKind::kErrorLine);
  // One argument too many gives two diagnostics. Only the hint's line is in reasons, and as it
  // belongs to no field or file, it has no place on a page.
  RunOutput extra = RunCaptured({"--check", "p.txt", "extra"});
  ASSERT_EQ(extra.diagnostics.size(), 2u);
  EXPECT_EQ(extra.diagnostics[0].kind, DiagnosticKind::kHint);  // for a terminal only
  EXPECT_EQ(extra.reasons, DiagnosticLine(extra.diagnostics[0]) + "\r\n");
  EXPECT_EQ(PlaceOf(extra.diagnostics[0]), Place::kNowhere);
}

// What an inspection finds is what a run wrote: the listing and the
// parameter file of a written image are those --inspect and --extract give
// of it, and a run that took no image has no values.
TEST_F(WebSession, ValuesOfARunAreThoseAnInspectionOfItsTargetFinds) {
  ASSERT_TRUE(StoreFile("Options.txt", test::SampleParameterFile()));
  ASSERT_TRUE(StoreFile("VoldPack.hex", test::JoinLines(test::MakeImageLines(40, 20))));
  RunOutput written = RunCaptured({"Options.txt", "VoldPack.hex", "out.hex"});
  ASSERT_EQ(written.status, 0);
  RunOutput inspected = RunCaptured({"--inspect", "out.hex"});
  RunOutput extracted = RunCaptured({"--extract", "out.hex"});
  // Both runs go through the same checks: the one that wrote the image and the one that only read
  // it. The listing is searched for in the inspection's output because the writing run was not
  // asked to list.
  for (const RunOutput* run : {&written, &inspected}) {
    ImageValues values = ValuesOf(run->ended);
    EXPECT_TRUE(values.accepted);
    EXPECT_EQ(values.values, ValuesOf(inspected.ended).values);
    EXPECT_NE(inspected.output.find(values.listing), std::string::npos);
    EXPECT_EQ(test::SplitCrLf(values.listing).size(), 7u);
    // Without a file name --extract writes the parameter file to standard output, and its messages
    // go elsewhere, so the output must equal the text byte for byte.
    EXPECT_EQ(values.parameter_file, extracted.output);
    EXPECT_EQ(values.unextractable, "");
  }
  EXPECT_FALSE(ValuesOf(RunCaptured({"none.txt"}).ended).accepted);
  // A parameter file is no image, so inspecting it leaves nothing to accept.
  EXPECT_FALSE(ValuesOf(RunCaptured({"--inspect", "Options.txt"}).ended).accepted);
}

TEST_F(WebSession, ValuesNoParameterFileGivesAreSaidAsExtractSaysThem) {
  // The sample image is used as it is made, without a run that writes parameters into it. Its
  // values can be listed but no parameter file gives them.
  std::vector<std::string> lines = test::MakeImageLines(40, 20);
  ASSERT_TRUE(StoreFile("odd.hex", test::JoinLines(lines)));
  RunOutput inspected = RunCaptured({"--inspect", "odd.hex"});
  RunOutput extracted = RunCaptured({"--extract", "odd.hex"});
  ImageValues values = ValuesOf(inspected.ended);
  ASSERT_TRUE(values.accepted);
  // Stops here if the sample ever becomes extractable, since the checks below would then have no
  // reason to compare.
  ASSERT_NE(extracted.status, 0) << "the sample image's values can be extracted";
  // The parameter file is empty exactly where a reason is given; the test before this one shows
  // the opposite pair.
  EXPECT_EQ(values.parameter_file, "");
  EXPECT_EQ("vold_krt: " + values.unextractable + "\r\n",
            DiagnosticLine(extracted.diagnostics.front()) + "\r\n");
}

}  // namespace
}  // namespace vold::web
