#include "run/text_files.h"

#include <gtest/gtest.h>

#include <random>

#include "run/line_end.h"
#include "test_support.h"

namespace vold {
namespace {

std::vector<TextLine> ReadAllLines(const std::string& path, size_t keep = kParameterLineLimit) {
  TextReader reader;
  EXPECT_TRUE(OpenForReading(reader, path));
  std::vector<TextLine> lines;
  while (!AtEnd(reader)) lines.push_back(ReadLine(reader, keep));
  Close(reader);
  return lines;
}

struct LineCase {
  std::string bytes;
  std::vector<TextLine> lines;
};

TEST(ReadLine, SplitsByteStreamsAtLineEnds) {
  const std::string long_line(300, 'x');
  const LineCase cases[] = {
      {"AB\r\nCD\r\n", {"AB", "CD"}},
      {"AB\nCD\n", {"AB", "CD"}},
      {"AB\rCD", {"AB", "CD"}},
      {"AB\r\n\x1A" "CD", {"AB"}},
      {"AB\x1A\r\nCD", {"AB"}},
      {"AB\r\rCD\n\nEF", {"AB", "", "CD", "", "EF"}},
      {"AB\n\rCD", {"AB", "", "CD"}},
      {"last line without end", {"last line without end"}},
      {"", {}},
      {"\x1A", {}},
      {long_line + "\r\nnext", {std::string(255, 'x'), "next"}},
  };
  test::TempDir dir;
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    test::WriteBytes(dir.Path("f"), c.bytes);
    EXPECT_EQ(ReadAllLines(dir.Path("f")), c.lines);
  }
}

TEST(ReadLine, EmptyFileIsAtEndAndReadsAsOneEmptyLine) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("f"), "");
  TextReader reader;
  ASSERT_TRUE(OpenForReading(reader, dir.Path("f")));
  EXPECT_TRUE(AtEnd(reader));
  EXPECT_EQ(ReadLine(reader), "");
}

TEST(ReadLine, LinesLongerThanTheBufferAreKeptWholeWhenAsked) {
  test::TempDir dir;
  std::string huge(3 * kFileBufferSize + 17, 'h');
  test::WriteBytes(dir.Path("f"), "a\r\n" + huge + "\r\nb\r\n");
  EXPECT_EQ(ReadAllLines(dir.Path("f"), huge.size() + 10),
            (std::vector<TextLine>{"a", huge, "b"}));
  EXPECT_EQ(ReadAllLines(dir.Path("f")), (std::vector<TextLine>{"a", huge.substr(0, 255), "b"}));
}

TEST(ReadLine, CrLfSplitAcrossBufferRefillIsOneLineEnd) {
  test::TempDir dir;
  std::string first(kFileBufferSize - 1, 'a');
  test::WriteBytes(dir.Path("f"), first + "\r\nB\r\n");
  EXPECT_EQ(ReadAllLines(dir.Path("f"), kFileBufferSize), (std::vector<TextLine>{first, "B"}));
}

TEST(PeekLine, ShowsTheStartOfTheNextLineWithoutConsumingIt) {
  test::TempDir dir;
  std::string first(kFileBufferSize - 3, 'a');
  test::WriteBytes(dir.Path("f"), first + "\r\n:10420000\r\n:1\r\n");
  TextReader reader;
  ASSERT_TRUE(OpenForReading(reader, dir.Path("f")));
  EXPECT_EQ(PeekLine(reader, 6), "aaaaaa");
  SkipLine(reader);
  EXPECT_EQ(PeekLine(reader, 6), ":10420");  // crosses the end of the first block
  EXPECT_EQ(ReadLine(reader), ":10420000");
  EXPECT_EQ(PeekLine(reader, 6), ":1");
  EXPECT_EQ(ReadLine(reader), ":1");
  EXPECT_EQ(PeekLine(reader, 6), "");
  EXPECT_TRUE(AtEnd(reader));
}

TEST(FindLineEnd, AgreesWithAPlainScanOnRandomBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 40, 'x');
    for (char& c : bytes) c = static_cast<char>(random() % 4 == 0 ? random() % 32 : random() % 256);
    size_t expected = 0;
    while (expected < bytes.size() && !IsLineEnd(bytes[expected])) ++expected;
    const char* found = FindLineEnd(bytes.data(), bytes.data() + bytes.size());
    ASSERT_EQ(static_cast<size_t>(found - bytes.data()), expected) << testing::PrintToString(bytes);
  }
}

TEST(WriteLine, WritesTextsAndDecimalNumbersThenCrLf) {
  std::string out;
  TextWriter writer;
  writer.memory = &out;
  WriteLine(writer, "A=", uint8_t{0}, " B=", uint8_t{255}, " ", std::string("x"), 1234u);
  Write(writer, "no end");
  internal::Flush(writer, "Close");
  EXPECT_EQ(out, "A=0 B=255 x1234\r\nno end");
}

TEST(CopyLine, CopiesEveryLineWholeEndingInCrLf) {
  test::TempDir dir;
  std::string huge(kFileBufferSize + 5, 'q');
  test::WriteBytes(dir.Path("src"), "one\n" + huge + "\rthree\r\nfour");
  TextReader reader;
  ASSERT_TRUE(OpenForReading(reader, dir.Path("src")));
  TextWriter writer;
  ASSERT_TRUE(OpenForWriting(writer, dir.Path("dst")));
  while (!AtEnd(reader)) CopyLine(reader, writer);
  Close(reader);
  ASSERT_TRUE(Close(writer));
  EXPECT_EQ(test::ReadBytes(dir.Path("dst")), "one\r\n" + huge + "\r\nthree\r\nfour\r\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"dst", "src"}));
}

TEST(OpenForWriting, TargetAppearsOnlyAtCloseAndAnUnclosedWriterLeavesNoTrace) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("t"), "old\r\n");
  {
    TextWriter writer;
    ASSERT_TRUE(OpenForWriting(writer, dir.Path("t")));
    WriteLine(writer, "new");
    EXPECT_EQ(dir.Names().size(), 2u);
    EXPECT_EQ(test::ReadBytes(dir.Path("t")), "old\r\n");
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"t"});
  EXPECT_EQ(test::ReadBytes(dir.Path("t")), "old\r\n");
}

TEST(OpenFiles, DirectoriesAndMissingFilesFailToOpen) {
  test::TempDir dir;
  TextReader reader;
  EXPECT_FALSE(OpenForReading(reader, dir.path));
  EXPECT_FALSE(OpenForReading(reader, dir.Path("missing")));
  TextWriter writer;
  EXPECT_FALSE(OpenForWriting(writer, dir.path));
  EXPECT_FALSE(OpenForWriting(writer, dir.Path("no/such/dir/t")));
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace vold
