/*
 * Covers two parts of a batch run: the key that tells whether two target names mean one file, and
 * what is left behind when writing fails between rows. The second test runs the whole program in a
 * temporary directory with a write limit set.
 */
#include "image/image_batch.h"

#include <gtest/gtest.h>

#include "platform_memory.h"
#include "test_support.h"

namespace vold {
namespace {

TEST(TargetKey, IsTheSameForNamesThatLeadToTheSameFileByTheirText) {
  const std::pair<std::string, std::string> same[] = {
      {"a.hex", "./a.hex"},       {"a.hex", "d/../a.hex"},     {"d/a.hex", "d//a.hex"},
      {"/x/a.hex", "/x/./a.hex"}, {"d/a.hex", "d/e/../a.hex"}, {"../a.hex", "./../a.hex"}};
  for (const auto& [a, b] : same) EXPECT_EQ(TargetKey(a), TargetKey(b)) << a << " " << b;
  // A relative and an absolute name stay different, as the text alone does not give the working
  // directory.
  const std::pair<std::string, std::string> different[] = {
      {"a.hex", "b.hex"}, {"a.hex", "/a.hex"}, {"a.hex", "../a.hex"}, {"d/a.hex", "a.hex"}};
  for (const auto& [a, b] : different) EXPECT_NE(TargetKey(a), TargetKey(b)) << a << " " << b;
}

// A full disk part way: the images before the row stay, that row's image
// is not there, no temporary file is left, and the row is named.
TEST(WriteBatch, AFullDiskPartWayLeavesTheImagesWrittenAndNamesTheRow) {
  test::TempDir dir;
  const std::string image = test::ReadExample("VoldPack.hex");
  test::WriteBytes(dir.Path("VoldPack.hex"), image);
  test::WriteBytes(dir.Path("Options.txt"), test::ReadExample("Options.txt"));
  test::WriteBytes(dir.Path("t.csv"), "Target,SourceSsid\r\n\r\na.hex,1\r\nb.hex,2\r\nc.hex,3\r\n");
  // One and a half images fit: a.hex is written whole, b.hex fails half way, and c.hex is not
  // reached. The limit is set after the input files are written and cleared right after the run.
  memory_files::FailWritesAfter(image.size() + image.size() / 2);
  test::RunResult result = test::RunInProcess(dir.path, {"--batch", "t.csv"});
  memory_files::ClearFailures();
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.output,
            "Reading table t.csv...\r\n"
            "Reading configuration file Options.txt...\r\n"
            "Reading source hex file VoldPack.hex...\r\n"
            "Successful: new parameters stored in a.hex\r\n"
            "Runtime error 101 at Close.\r\n");
  EXPECT_EQ(result.errors,
            "t.csv:4: error: the batch stopped at this row, which writes \"b.hex\"; 1 image "
            "written before it\r\n");
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"Options.txt", "VoldPack.hex", "a.hex", "t.csv"}));
}

}  // namespace
}  // namespace vold
