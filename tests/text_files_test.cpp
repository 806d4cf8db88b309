#include "run/text_files.h"

#include <gtest/gtest.h>

#include <random>

#include "params/parameter_reader.h"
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
      {"AB\r\n\x1A"
       "CD",
       {"AB"}},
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
  EXPECT_EQ(ReadLine(reader, kParameterLineLimit), "");
}

TEST(ReadLine, LinesLongerThanTheBufferAreKeptWholeWhenAsked) {
  test::TempDir dir;
  std::string huge(3 * kFileBufferSize + 17, 'h');
  test::WriteBytes(dir.Path("f"), "a\r\n" + huge + "\r\nb\r\n");
  EXPECT_EQ(ReadAllLines(dir.Path("f"), huge.size() + 10), (std::vector<TextLine>{"a", huge, "b"}));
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
  EXPECT_EQ(ReadLine(reader, kParameterLineLimit), ":10420000");
  EXPECT_EQ(PeekLine(reader, 6), ":1");
  EXPECT_EQ(ReadLine(reader, kParameterLineLimit), ":1");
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

namespace vold {
namespace {

// Line end bytes are frequent enough here to meet every case of the scans.
std::string RandomText(std::mt19937& random, size_t size) {
  const char alphabet[] = "\r\n\x1A:0A";
  std::string bytes(size, 'x');
  for (char& c : bytes) c = random() % 3 == 0 ? alphabet[random() % 6] : 'x';
  return bytes;
}

size_t PlainCrLfLinesPrefix(const std::string& bytes) {
  size_t clean = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      clean = ++i + 1;
    } else if (IsLineEnd(bytes[i])) {
      break;
    }
  }
  return clean;
}

TEST(CrLfLinesPrefix, AgreesWithAPlainScan) {
  std::mt19937 random(11);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes = RandomText(random, random() % 200);
    if (round % 2 == 0)  // mostly clean lines, as in real images
      for (char& c : bytes) c = c == '\n' || c == '\x1A' ? 'x' : c;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
      if (round % 2 == 0 && bytes[i] == '\r') bytes[++i] = '\n';
    ASSERT_EQ(CrLfLinesPrefix(bytes.data(), bytes.size()), PlainCrLfLinesPrefix(bytes))
        << testing::PrintToString(bytes);
  }
}

TEST(CopyRemainingLines, WritesWhatCopyingLineByLineWrites) {
  std::mt19937 random(5);
  test::TempDir dir;
  std::string clean_block;
  for (int i = 0; clean_block.size() < 3 * kFileBufferSize; ++i)
    clean_block += ":10420000" + std::to_string(i) + "\r\n";
  const std::string inputs[] = {
      clean_block,
      clean_block.substr(0, kFileBufferSize - 1) + "\r\n" + clean_block,
      clean_block + "\n\r\rtail",
      std::string(kFileBufferSize + 3, 'L') + "\r\n" + clean_block + "\x1A" + clean_block,
      RandomText(random, 2 * kFileBufferSize + 100),
      "",
      "\r",
  };
  for (const std::string& input : inputs) {
    test::WriteBytes(dir.Path("in"), input);
    for (bool bulk : {false, true}) {
      TextReader reader;
      ASSERT_TRUE(OpenForReading(reader, dir.Path("in")));
      TextWriter writer;
      ASSERT_TRUE(OpenForWriting(writer, dir.Path(bulk ? "bulk" : "plain")));
      if (bulk) {
        CopyRemainingLines(reader, writer);
      } else {
        while (!AtEnd(reader)) CopyLine(reader, writer);
      }
      ASSERT_TRUE(Close(writer));
    }
    ASSERT_EQ(test::ReadBytes(dir.Path("bulk")), test::ReadBytes(dir.Path("plain")))
        << "input of " << input.size() << " bytes";
  }
}

}  // namespace
}  // namespace vold

namespace vold {
namespace {

TEST(FindLineStartingWith, AgreesWithAPlainScan) {
  std::mt19937 random(3);
  const std::string prefix = ":10420";
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    while (bytes.size() < random() % 120)
      bytes += random() % 3 == 0 ? "\n:10420" : random() % 2 ? "\r\n:1042" : "0x";
    size_t expected = bytes.size();
    for (size_t j = 0; j < bytes.size(); ++j)
      if (bytes[j] == '\n' && bytes.compare(j + 1, prefix.size(), prefix) == 0) {
        expected = j + 1;
        break;
      }
    ASSERT_EQ(FindLineStartingWith(bytes.data(), bytes.size(), prefix), expected)
        << testing::PrintToString(bytes);
  }
}

// SkipLinesUntil and CopyLinesUntil against a plain loop over the lines.
TEST(PassLinesUntil, StopsBeforeTheFirstLineWithThePrefix) {
  std::mt19937 random(9);
  test::TempDir dir;
  std::string run;
  while (run.size() < 2 * kFileBufferSize) run += ":10410000AB\r\n";
  const std::string inputs[] = {
      run + ":10420000\r\nafter\r\n",
      ":10420 first\r\n" + run,
      run + "x\n" + run + ":1042\r\n:10420\n",
      run,
      RandomText(random, kFileBufferSize + 999) + "\r\n:10420\r\n",
      "",
  };
  for (const std::string& input : inputs) {
    test::WriteBytes(dir.Path("in"), input);
    TextReader plain;
    ASSERT_TRUE(OpenForReading(plain, dir.Path("in")));
    size_t expected_lines = 0;
    std::string expected_copy;
    while (!AtEnd(plain) && PeekLine(plain, 6) != ":10420") {
      expected_copy += ReadLine(plain, SIZE_MAX) + "\r\n";
      ++expected_lines;
    }
    TextLine expected_next = AtEnd(plain) ? "" : ReadLine(plain, SIZE_MAX);

    TextReader skipping;
    ASSERT_TRUE(OpenForReading(skipping, dir.Path("in")));
    EXPECT_EQ(SkipLinesUntil(skipping, ":10420"), expected_lines);
    EXPECT_EQ(AtEnd(skipping) ? "" : ReadLine(skipping, SIZE_MAX), expected_next);

    TextReader copying;
    ASSERT_TRUE(OpenForReading(copying, dir.Path("in")));
    {
      TextWriter writer;
      ASSERT_TRUE(OpenForWriting(writer, dir.Path("out")));
      EXPECT_EQ(CopyLinesUntil(copying, writer, ":10420"), expected_lines);
      ASSERT_TRUE(Close(writer));
    }
    EXPECT_EQ(test::ReadBytes(dir.Path("out")), expected_copy);
    EXPECT_EQ(AtEnd(copying) ? "" : ReadLine(copying, SIZE_MAX), expected_next);
  }
}

}  // namespace
}  // namespace vold
