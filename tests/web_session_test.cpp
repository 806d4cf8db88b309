#include "web/web_session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace vold::web {
namespace {

// Runs `body` with the current folder set to a new empty one.
class InFolder : public testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path);
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  test::TempDir dir_;
  std::filesystem::path old_;
};

using WebSession = InFolder;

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
  RunOutput run = RunCaptured({"/v", "", "out.hex"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.starts_with("Reading configuration file Options.txt...\r\n"));
  EXPECT_NE(run.output.find(std::string("\0\0\r\n", 4)), std::string::npos);  // the listing
  EXPECT_TRUE(
      run.output.ends_with("Successful: new parameters stored in out.hex\r\n"
                           "Vold_KRT v2.2 end.\r\n"));
  std::string target;
  EXPECT_TRUE(LoadFile("out.hex", target));
  EXPECT_EQ(test::SplitCrLf(target).size(), 40u);

  // Nothing of a run stays in the next one's output.
  run = RunCaptured({"none.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "** ERROR: No Input file \"none.txt\" found\r\nVold_KRT v2.2 end.\r\n");
  EXPECT_FALSE(LoadFile("none.txt", target));
}

TEST_F(WebSession, RemovesEveryFileOfTheFolder) {
  ASSERT_TRUE(StoreFile("a.hex", "x"));
  ASSERT_TRUE(StoreFile("b.txt", ""));
  RemoveAllFiles();
  EXPECT_TRUE(dir_.Names().empty());
}

TEST_F(WebSession, FindsTheParameterLinesAsTheReaderDoes) {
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
  EXPECT_FALSE(FindParameterLines("missing.txt", lines));
}

TEST_F(WebSession, FieldsMakeAParameterFileThatGivesThemBack) {
  FieldTexts fields;
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = "v" + std::to_string(i + 1);
  fields[0] = "  n0call ";
  fields[11] = ">HOME";
  fields[12] = "";
  fields[13] = std::string("\xe4\t\x01", 3);
  ASSERT_TRUE(StoreFile("Options.txt", ParameterFileOf(fields)));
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
  EXPECT_TRUE(FitsOnOneLine(""));
  EXPECT_TRUE(FitsOnOneLine(std::string("a\tb\x01\0\xff", 6)));
  for (const char* text : {"a\rb", "a\nb", "a\x1a"}) EXPECT_FALSE(FitsOnOneLine(text)) << text;
}

TEST(WebSessionDiagnostics, WarningsGoToTheFieldOfTheParameterLineTheyAreAbout) {
  using K = DiagnosticKind;
  using S = Severity;
  const std::vector<Diagnostic> diagnostics = {
      {K::kAtLine, S::kWarning, "p.txt", 2, 1,
       "call \"N0CALLXY\" is longer than 6 characters; \"N0CALL\" is used"},
      {K::kAtLine, S::kWarning, "p.txt", 5, 3, "odd"},
      {K::kAtLine, S::kError, "p.txt", 5, 0, "the file holds 3 parameter lines"},  // the file
      {K::kAtLine, S::kWarning, "p.txt", 3, 0, "looks like a parameter line"},     // no parameter
      {K::kErrorLine, S::kError, "", 0, 0, "Wrong parameters"},
      {K::kMessage, S::kError, "", 0, 0, "3 parameter lines found; 16 are needed"},
      {K::kHint, S::kError, "", 0, 0, "see vold_krt --help"},  // of no use on the page
  };
  SortedDiagnostics sorted = SortDiagnostics(diagnostics);
  EXPECT_EQ(sorted.by_position[0],
            "warning: call \"N0CALLXY\" is longer than 6 characters; \"N0CALL\" is used\r\n");
  EXPECT_EQ(sorted.by_position[1], "");
  EXPECT_EQ(sorted.by_position[2], "warning: odd\r\n");
  EXPECT_EQ(sorted.others,
            "p.txt:5: error: the file holds 3 parameter lines\r\n"
            "p.txt:3: warning: looks like a parameter line\r\n"
            "** ERROR: Wrong parameters\r\n"
            "vold_krt: 3 parameter lines found; 16 are needed\r\n");
}

TEST(WebSessionDiagnostics, BeyondTheSixteenthParameterLineBelongToNoField) {
  const std::vector<Diagnostic> diagnostics = {
      {DiagnosticKind::kAtLine, Severity::kError, "p.txt", 17, 0, "a 17th parameter line"},
      {DiagnosticKind::kAtLine, Severity::kWarning, "p.txt", 16, 16, "w"},
      {DiagnosticKind::kAtLine, Severity::kWarning, "p.txt", 18, 17, "x"},
  };
  SortedDiagnostics sorted = SortDiagnostics(diagnostics);
  EXPECT_EQ(sorted.by_position[15], "warning: w\r\n");
  EXPECT_EQ(sorted.others,
            "p.txt:17: error: a 17th parameter line\r\n"
            "p.txt:18: warning: x\r\n");
}

TEST(WebSessionDiagnostics, ARunGivesItsDiagnosticsAsValues) {
  test::TempDir dir;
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
  EXPECT_NE(run.output.find("p.txt:1: warning: " + warning.text + "\r\n"), std::string::npos);
  SortedDiagnostics sorted = SortDiagnostics(run.diagnostics);
  EXPECT_EQ(sorted.by_position[0], "warning: " + warning.text + "\r\n");
  EXPECT_EQ(sorted.others, "");
  EXPECT_EQ(RunCaptured({"--check", "missing.txt"}).diagnostics.front().kind,
            DiagnosticKind::kErrorLine);
  RunOutput extra = RunCaptured({"--check", "p.txt", "extra"});
  ASSERT_EQ(extra.diagnostics.size(), 2u);
  EXPECT_EQ(extra.diagnostics[0].kind, DiagnosticKind::kHint);  // for a terminal only
  EXPECT_EQ(extra.reasons, DiagnosticLine(extra.diagnostics[0]) + "\r\n");
  EXPECT_EQ(SortDiagnostics(extra.diagnostics).others, "");
}

TEST(WebSessionDiagnostics, GoToThePageAsJsonWithTheirPrintedForm) {
  using K = DiagnosticKind;
  using S = Severity;
  const std::vector<Diagnostic> diagnostics = {
      {K::kAtLine, S::kWarning, "p.txt", 2, 1, "call \"A\\B\" holds \x01 and \xC3\x89"},
      {K::kErrorLine, S::kError, "", 0, 0, "Wrong parameters"},
      {K::kHint, S::kWarning, "", 0, 0, "see vold_krt --help"},
  };
  EXPECT_EQ(DiagnosticsJson({}), "[]");
  EXPECT_EQ(DiagnosticsJson(diagnostics),
            "[{\"severity\":\"warning\",\"kind\":\"line\",\"file\":\"p.txt\",\"line\":2,"
            "\"parameter\":1,\"text\":\"call \\\"A\\\\B\\\" holds \\u0001 and \xC3\x89\","
            "\"printed\":\"p.txt:2: warning: call \\\"A\\\\B\\\" holds \\u0001 and \xC3\x89\"},"
            "{\"severity\":\"error\",\"kind\":\"error line\",\"file\":\"\",\"line\":0,"
            "\"parameter\":0,\"text\":\"Wrong parameters\",\"printed\":\"** ERROR: Wrong "
            "parameters\"},"
            "{\"severity\":\"warning\",\"kind\":\"hint\",\"file\":\"\",\"line\":0,"
            "\"parameter\":0,\"text\":\"see vold_krt --help\",\"printed\":\"vold_krt: see "
            "vold_krt --help\"}]");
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
  for (const RunOutput* run : {&written, &inspected}) {
    ImageValues values = ValuesOf(run->ended);
    EXPECT_TRUE(values.accepted);
    EXPECT_EQ(values.values, ValuesOf(inspected.ended).values);
    EXPECT_NE(inspected.output.find(values.listing), std::string::npos);
    EXPECT_EQ(test::SplitCrLf(values.listing).size(), 7u);
    EXPECT_EQ(values.parameter_file, extracted.output);
    EXPECT_EQ(values.unextractable, "");
  }
  EXPECT_FALSE(ValuesOf(RunCaptured({"none.txt"}).ended).accepted);
  EXPECT_FALSE(ValuesOf(RunCaptured({"--inspect", "Options.txt"}).ended).accepted);
}

TEST_F(WebSession, ValuesNoParameterFileGivesAreSaidAsExtractSaysThem) {
  std::vector<std::string> lines = test::MakeImageLines(40, 20);
  ASSERT_TRUE(StoreFile("odd.hex", test::JoinLines(lines)));
  RunOutput inspected = RunCaptured({"--inspect", "odd.hex"});
  RunOutput extracted = RunCaptured({"--extract", "odd.hex"});
  ImageValues values = ValuesOf(inspected.ended);
  ASSERT_TRUE(values.accepted);
  ASSERT_NE(extracted.status, 0) << "the sample image's values can be extracted";
  EXPECT_EQ(values.parameter_file, "");
  EXPECT_EQ("vold_krt: " + values.unextractable + "\r\n",
            DiagnosticLine(extracted.diagnostics.front()) + "\r\n");
}

TEST(WebSessionDownloadName, TakesOnlyNamesEverySystemTakesForAFile) {
  for (const char* name : {"", "Vold_KRT.hex", "device 1.hex", "n0call-9.HEX", "CONFIG.hex",
                           "COM10.hex", "x.y.z", "\xC3\x89t\xC3\xA9.hex", ".hex"})
    EXPECT_EQ(DownloadNameFault(name), "") << name;
  const std::pair<std::string, std::string> refused[] = {
      {"dev/1.hex", "a file name cannot hold \"/\""},
      {"dev\\1.hex", "a file name cannot hold \"\\\""},
      {"1?.hex", "a file name cannot hold \"?\""},
      {"a<b", "a file name cannot hold \"<\""},
      {"c:d", "a file name cannot hold \":\""},
      {"x|y", "a file name cannot hold \"|\""},
      {"\"q\"", "a file name cannot hold \"\"\""},
      {"star*", "a file name cannot hold \"*\""},
      {"tab\there", "a file name cannot hold a control character"},
      {"image.", "a file name cannot end in a dot or a blank"},
      {"image.hex ", "a file name cannot end in a dot or a blank"},
      {"CON", "Windows keeps this name for a device, whatever its extension"},
      {"nul.hex", "Windows keeps this name for a device, whatever its extension"},
      {"Com1.hex", "Windows keeps this name for a device, whatever its extension"},
      {"LPT9", "Windows keeps this name for a device, whatever its extension"},
      {"aux .txt", "Windows keeps this name for a device, whatever its extension"},
      {std::string(256, 'a'), "a file name can take at most 255 characters"},
  };
  for (const auto& [name, fault] : refused) EXPECT_EQ(DownloadNameFault(name), fault) << name;
}

}  // namespace
}  // namespace vold::web
