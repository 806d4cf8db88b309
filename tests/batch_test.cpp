// Runs --batch and --table of the built tool on files made here: the
// bundled club example, the checks that write nothing, the targets that
// collide, and the round trip from images to a table and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "params/csv_text.h"
#include "params/device_table.h"
#include "params/parameter_writer.h"
#include "params/text_helpers.h"
#include "test_support.h"

namespace vold {
namespace {

using test::RunResult;

// gtest makes a new fixture for each test, so each starts in a folder of its own that holds just
// VoldPack.hex and Options.txt, the names --batch falls back on when it is given only a table.
// File names in the tests are relative to that folder.
class Batch : public testing::Test {
 protected:
  void SetUp() override {
    Write("VoldPack.hex", test::ReadExample("VoldPack.hex"));
    Write("Options.txt", test::ReadExample("Options.txt"));
  }
  void Write(const std::string& name, const std::string& bytes) {
    test::WriteBytes(dir_.Path(name), bytes);
  }
  std::string Read(const std::string& name) { return test::ReadBytes(dir_.Path(name)); }
  RunResult Run(const std::vector<std::string>& arguments) {
    return test::RunBinary(dir_.path, arguments);
  }
  // A set, so that two listings compare equal whatever order the names come in. It shows files
  // that appeared or went, but not changed contents; a test that cares about those has to read the
  // file.
  std::set<std::string> Names() {
    std::vector<std::string> names = dir_.Names();
    return {names.begin(), names.end()};
  }

  test::TempDir dir_;
};

// Takes single runs as the measure: a batch row must give the same bytes as a run with a parameter
// file that holds the row's values.
TEST_F(Batch, WritesTheClubExampleAsThreeSingleRunsWouldInAFolderOfItsThreeFiles) {
  Write("club.csv", test::ReadExample("club.csv"));
  RunResult result = Run({"--batch", "club.csv", "VoldPack.hex", "Options.txt"});
  EXPECT_EQ(result.output,
            "Reading table club.csv...\r\n"
            "Reading configuration file Options.txt...\r\n"
            "Reading source hex file VoldPack.hex...\r\n"
            "Successful: new parameters stored in DL1ABC-7.hex\r\n"
            "Successful: new parameters stored in DL1ABC-8.hex\r\n"
            "Successful: new parameters stored in DL1ABC-9.hex\r\n"
            "3 images written\r\n"
            "Vold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.status, 0);
  // The whole folder is compared, not just the three images, so a temporary file left behind fails
  // the test too.
  EXPECT_EQ(Names(), (std::set<std::string>{"club.csv", "Options.txt", "VoldPack.hex",
                                            "DL1ABC-7.hex", "DL1ABC-8.hex", "DL1ABC-9.hex"}));
  // Each is the image a run writes from the example with its SSID and
  // object name.
  std::vector<std::string> options = test::SplitCrLf(test::ReadExample("Options.txt"));
  for (int ssid : {7, 8, 9}) {
    std::string file;
    for (const std::string& line : options) {
      // Whole lines are matched. For ssid 7, ">9" becomes ">7" and ">BEACON" becomes ">CLUB 7";
      // for 9 the SSID line stays as it was. The other lines pass unchanged, as the table is
      // expected to leave those fields to Options.txt.
      std::string written = line == ">N0CALL"   ? ">DL1ABC"
                            : line == ">9"      ? ">" + std::to_string(ssid)
                            : line == ">BEACON" ? ">CLUB " + std::to_string(ssid)
                                                : line;
      file += written + "\r\n";
    }
    Write("p.txt", file);
    const std::string single = "single-" + std::to_string(ssid) + ".hex";
    ASSERT_EQ(Run({"p.txt", "VoldPack.hex", single}).status, 0);
    const std::string batch = "DL1ABC-" + std::to_string(ssid) + ".hex";
    EXPECT_EQ(Read(batch), Read(single)) << batch;
    EXPECT_TRUE(test::AcceptedBySrecInfo(dir_.Path(batch)));
  }
  // The defaults: the source VoldPack.hex, the parameter file Options.txt.
  RunResult defaults = Run({"--batch", "club.csv"});
  // The three images exist already when this run starts, so it also shows that a target left by an
  // earlier batch is no error.
  EXPECT_EQ(defaults.status, 0);
  EXPECT_EQ(defaults.output, result.output);
}

// Rows a and b are good, yet must not be written, because the whole table is checked before the
// first image is stored.
TEST_F(Batch, ARowWithAnErrorWritesNothingAndEveryErrorIsReported) {
  Write("t.csv",
        "Target,SourceSsid\r\n"
        "a.hex,1\r\n"
        "b.hex,2\r\n"
        "c.hex,600\r\n"
        "d.hex,x\r\n");
  const std::set<std::string> before = Names();
  RunResult result = Run({"--batch", "t.csv"});
  EXPECT_EQ(result.output,
            "Reading table t.csv...\r\n"
            "Reading configuration file Options.txt...\r\n"
            "Reading source hex file VoldPack.hex...\r\n"
            "** ERROR: No image written from table \"t.csv\"\r\n"
            "Vold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.errors,
            "t.csv:4: error: SourceSsid \"600\" is more than 255: a cell gives one byte, 0 to "
            "255, and does not wrap around\r\n"
            "t.csv:5: error: SourceSsid \"x\" is not a decimal number from 0 to 255\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Names(), before);
}

// The same folder without Options.txt serves both runs: a table with a column for every field must
// succeed, and one with only SourceSsid must fail.
TEST_F(Batch, NeedsTheParameterFileOnlyForFieldsWithoutAColumn) {
  const std::string all =
      "Target,SourceCall,SourceSsid,DestinationCall,DestinationSsid,Flags,SuspendTime,"
      "MessageToCall,ObjectName,Flags2\r\na.hex,AB,1,CD,2,3,4,M,O,5\r\n";
  Write("all.csv", all);
  Write("some.csv", "Target,SourceSsid\r\na.hex,1\r\n");
  std::filesystem::remove(dir_.Path("Options.txt"));
  RunResult without = Run({"--batch", "all.csv"});
  EXPECT_EQ(without.status, 0);
  // There is no "Reading configuration file" line: with nothing left for it to give, the parameter
  // file is not even tried. The count also reads "1 image", not "1 images".
  EXPECT_EQ(without.output,
            "Reading table all.csv...\r\n"
            "Reading source hex file VoldPack.hex...\r\n"
            "Successful: new parameters stored in a.hex\r\n"
            "1 image written\r\n"
            "Vold_KRT v2.2 end.\r\n");
  RunResult missing = Run({"--batch", "some.csv"});
  EXPECT_EQ(missing.status, 1);
  // The source image is still read after the parameter file was not found, so one run reports what
  // is wrong with either.
  EXPECT_EQ(missing.output,
            "Reading table some.csv...\r\n"
            "** ERROR: No Input file \"Options.txt\" found\r\n"
            "Reading source hex file VoldPack.hex...\r\n"
            "** ERROR: No image written from table \"some.csv\"\r\n"
            "Vold_KRT v2.2 end.\r\n");
  EXPECT_NE(missing.errors.find("vold_krt: Options.txt: No such file or directory\r\n"),
            std::string::npos);
  // Lists the eight fields that have no column, in the order of the table header; SourceSsid is
  // missing from the list because some.csv gives it.
  EXPECT_NE(missing.errors.find("vold_krt: some.csv: no column gives SourceCall, DestinationCall, "
                                "DestinationSsid, Flags, SuspendTime, MessageToCall, ObjectName, "
                                "Flags2, and no parameter file gives them\r\n"),
            std::string::npos)
      << missing.errors;
}

// Each table has a good first row and a bad last one, so a batch that stored images as it went
// would leave the first behind and be caught.
TEST_F(Batch, RefusesTargetsThatCollideOrCannotBeWrittenAndWritesNothing) {
  Write("a.hex", "precious\r\n");
  // Serves twice: as a target that is a folder, and as a real step in "adir/../new.hex", which
  // spells new.hex another way.
  std::filesystem::create_directory(dir_.Path("adir"));
  struct Case {
    std::vector<std::string> targets;
    std::string error;  // about the last target, on its line
  };
  // a.hex exists and new.hex does not, so the same-file check is tried both on a file that can be
  // looked up and on one that is only a name so far.
  std::vector<Case> cases = {
      {{"a.hex", "a.hex"}, "is the file that line 2 writes too"},
      {{"new.hex", "./new.hex"}, "is the file that line 2 writes too"},
      {{"new.hex", "adir/../new.hex"}, "is the file that line 2 writes too"},
      {{"b.hex", "VoldPack.hex"}, "is the source image, \"VoldPack.hex\", which the batch reads"},
      {{"b.hex", "t.csv"}, "is the table, \"t.csv\", which the batch reads"},
      {{"b.hex", "Options.txt"}, "is the parameter file, \"Options.txt\", which the batch reads"},
#ifdef _WIN32
      {{"new.hex", "NEW.HEX"}, "is the file that line 2 writes too"},
      {{"new.hex", "adir\\..\\new.hex"}, "is the file that line 2 writes too"},
#else
      // Windows words these reasons its own way.
      {{"b.hex", "adir"}, "cannot be written: Is a directory"},
      {{"b.hex", "no/such/b.hex"}, "cannot be written: the folder \"no/such/\" does not exist"},
      {{"b.hex", "/dev/null"}, "cannot be written: not a regular file"},
#endif
  };
#ifndef _WIN32
  // Links give one file several names that no comparison of spelling would match, so these cases
  // need the check to look at the file itself. The symbolic link's target is relative to the
  // folder the link is in.
  std::filesystem::create_symlink("a.hex", dir_.Path("link.hex"));
  std::filesystem::create_hard_link(dir_.Path("a.hex"), dir_.Path("hard.hex"));
  std::filesystem::create_symlink("VoldPack.hex", dir_.Path("source-link.hex"));
  cases.push_back({{"a.hex", "link.hex"}, "is the file that line 2 writes too"});
  cases.push_back({{"hard.hex", "a.hex"}, "is the file that line 2 writes too"});
  cases.push_back({{"b.hex", "source-link.hex"},
                   "is the source image, \"VoldPack.hex\", which the batch reads"});
#endif
  // Makes t.csv before the names are taken, so that rewriting it for each case leaves the set the
  // same.
  Write("t.csv", "");
  const std::set<std::string> before = Names();
  for (const Case& c : cases) {
    std::string table = "Target,SourceSsid\r\n";
    for (const std::string& target : c.targets) table += target + ",1\r\n";
    Write("t.csv", table);
    RunResult result = Run({"--batch", "t.csv"});
    EXPECT_EQ(result.status, 1) << c.targets.back();
    EXPECT_EQ(result.errors, "t.csv:" + std::to_string(c.targets.size() + 1) + ": error: Target " +
                                 Quoted(c.targets.back()) + " " + c.error + "\r\n")
        << c.targets.back();
    EXPECT_NE(result.output.find("** ERROR: No image written from table \"t.csv\"\r\n"),
              std::string::npos);
    EXPECT_EQ(Names(), before) << c.targets.back();
    // The names alone would not show an a.hex that was written over, so its contents are read
    // after every case.
    EXPECT_EQ(Read("a.hex"), "precious\r\n");
  }
}

// Sends the same random values down two ways, as table rows in one batch and as parameter files in
// fifty single runs, and compares the images.
TEST_F(Batch, WritesTheImagesThatSingleRunsWriteForFiftyGeneratedRows) {
  // The seed is fixed, so a failing row comes back when the test is run again.
  std::mt19937 random(50);
  // Gives 0 to `most` characters, as the + 1 lets `most` itself come up; empty calls and texts are
  // thus among the rows.
  auto pick = [&](const std::string& from, size_t most) {
    std::string text;
    for (size_t n = random() % (most + 1); n > 0; --n) text += from[random() % from.size()];
    return text;
  };
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<ParameterSet> rows;
  std::string table = CsvRecordText(TableHeader());
  for (int i = 0; i < 50; ++i) {
    ParameterSet p;
    p.SourceCall = pick(letters, 6);
    p.DestinationCall = pick(letters, 6);
    // A call picked shorter than the field is filled up with blanks to kCallLength.
    p.SourceCall.resize(kCallLength, ' ');
    p.DestinationCall.resize(kCallLength, ' ');
    p.SourceSsid = static_cast<uint8_t>(random() % 16);
    p.DestinationSsid = static_cast<uint8_t>(random() % 16);
    p.Flags = static_cast<uint8_t>(random() % 256);
    p.SuspendTime = static_cast<uint8_t>(random() % 256);
    std::string message = pick(letters, 9), object = pick(letters, 9);
    // The middle index is never the first or last: "ABC" becomes "A C" and "ABCDE" becomes "AB
    // DE". Blanks at the ends are left to the test of odd.csv.
    if (message.size() > 2) message[message.size() / 2] = ' ';  // a blank inside
    std::copy(message.begin(), message.end(), p.MessageToCall.begin());
    std::copy(object.begin(), object.end(), p.ObjectName.begin());
    // A number from 0 to 9, with 64 and 128 each added or not: 7 + 64 + 128 = 199, for example.
    p.Flags2 = static_cast<uint8_t>(random() % 10 + 64 * (random() % 2) + 128 * (random() % 2));
    // Guards the generator: every set has to be one that can be written, or the later comparison
    // would fail for a reason that has nothing to do with the batch.
    ASSERT_EQ(UnwritableReason(p), "");
    rows.push_back(p);
    table += CsvRecordText(TableCells("row" + std::to_string(i) + ".hex", p));
  }
  Write("t.csv", table);
  RunResult batch = Run({"--batch", "t.csv"});
  ASSERT_EQ(batch.status, 0) << batch.errors;
  for (size_t i = 0; i < rows.size(); ++i) {
    Write("p.txt", ParameterFileText(rows[i]));
    // single.hex is written over in each round, so it has to be compared before the next one. The
    // assertion on the status keeps an image of an earlier row from being taken for this one's.
    RunResult single = test::RunInProcess(dir_.path, {"p.txt", "VoldPack.hex", "single.hex"});
    ASSERT_EQ(single.status, 0);
    EXPECT_EQ(Read("row" + std::to_string(i) + ".hex"), Read("single.hex")) << i;
  }
}

// Goes from images to a table and on to images again, and expects the same bytes, so the table
// must lose nothing that an image's parameters hold.
TEST_F(Batch, TableThenBatchGivesBackTheSameImagesTheBundledOneToo) {
  // An image with every kind of value: lower-case, 0 and high bytes, blanks
  // at the ends, a quote and a comma, Flags2 215.
  Write("odd.csv",
        "Target,SourceCall,SourceSsid,DestinationCall,DestinationSsid,Flags,SuspendTime,"
        "MessageToCall,ObjectName,Flags2\r\n"
        "odd.hex,\\x61b\\x00,255,\" A\",16,0,7,\" x,\"\"y\"\"\\x00z\",\\xFF\xC3\xA4\\x0D,215\r\n");
  ASSERT_EQ(Run({"--batch", "odd.csv"}).status, 0);
  RunResult table = Run({"--table", "VoldPack.hex", "odd.hex"});
  EXPECT_EQ(table.status, 0);
  // The first call went in as \x61b and comes out as \x61B: a bare letter in a call is stored as a
  // capital, while an escape keeps its byte, here a small a. The message keeps its small letters,
  // and the other cells of the row come back as they were typed.
  EXPECT_EQ(
      table.output,
      "Target,SourceCall,SourceSsid,DestinationCall,DestinationSsid,Flags,SuspendTime,"
      "MessageToCall,ObjectName,Flags2\r\n"
      "VoldPack.hex,\\x00\\x00\\x00\\x00\\x00\\x00,0,\\x00\\x00\\x00\\x00\\x00\\x00,0,0,0,,,"
      "215\r\n"
      "odd.hex,\\x61B\\x00,255,\" A\",16,0,7,\" x,\"\"y\"\"\\x00z\",\\xFF\xC3\xA4\\x0D,215\r\n");
  // The progress line goes to the error stream, which leaves the output as a pure table that can
  // be saved and given to --batch unchanged.
  EXPECT_EQ(table.errors.find("Reading source hex file VoldPack.hex...\r\n"), 0u);
  // In another folder, with the table and the program alone.
  test::TempDir other;
  test::WriteBytes(other.Path("t.csv"), table.output);
  // Stored under another name because VoldPack.hex is a target in this table, and a batch refuses
  // a target that is its own source image.
  test::WriteBytes(other.Path("program.hex"), test::ReadExample("VoldPack.hex"));
  RunResult batch = test::RunBinary(other.path, {"--batch", "t.csv", "program.hex"});
  EXPECT_EQ(batch.status, 0) << batch.errors;
  EXPECT_EQ(test::ReadBytes(other.Path("VoldPack.hex")), test::ReadExample("VoldPack.hex"));
  EXPECT_EQ(test::ReadBytes(other.Path("odd.hex")), Read("odd.hex"));
}

// The two refused images come before the good one, so its row shows that neither stopped the run.
// The status is 1 all the same.
TEST_F(Batch, TableGivesNoRowForARefusedImageAndGoesOn) {
  // Holds an end-of-file record and nothing else: valid Intel HEX, but without any parameters to
  // list.
  Write("bad.hex", ":00000001FF\r\n");
  RunResult result = Run({"--table", "bad.hex", "missing.hex", "VoldPack.hex"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "Target,SourceCall,SourceSsid,DestinationCall,DestinationSsid,Flags,SuspendTime,"
            "MessageToCall,ObjectName,Flags2\r\n"
            "VoldPack.hex,\\x00\\x00\\x00\\x00\\x00\\x00,0,\\x00\\x00\\x00\\x00\\x00\\x00,0,0,0,,,"
            "215\r\n");
  EXPECT_NE(result.errors.find("** ERROR: No parameter record found in Hex file \"bad.hex\""),
            std::string::npos);
  EXPECT_NE(result.errors.find("** ERROR: No .Hex file \"missing.hex\" found"), std::string::npos);
}

TEST_F(Batch, NeedsATableAndTableReadsVoldPackByDefault) {
  RunResult none = Run({"--batch"});
  EXPECT_EQ(none.status, 1);
  // Without a table the run stops before its usual messages, so not even the closing "end." line
  // is printed.
  EXPECT_EQ(none.output, "");
  EXPECT_NE(none.errors.find("vold_krt: --batch needs the table to read: vold_krt --batch TABLE "
                             "SOURCE_IMAGE PARAMETER_FILE\r\n"),
            std::string::npos);
  EXPECT_EQ(Names(), (std::set<std::string>{"Options.txt", "VoldPack.hex"}));
  RunResult table = Run({"--table"});
  EXPECT_EQ(table.status, 0);
  // The default is checked against the run that names the file, so this test need not repeat the
  // expected table.
  EXPECT_EQ(table.output, Run({"--table", "VoldPack.hex"}).output);
  EXPECT_EQ(table.errors, "Reading source hex file VoldPack.hex...\r\n");
}

}  // namespace
}  // namespace vold
