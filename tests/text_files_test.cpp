/*
 * Tests how text files are read, written, copied and digested, above all where a line end, a
 * Ctrl-Z or a long line meets the end of the reader's buffer. Sizes are derived from
 * kFileBufferSize, so the cases keep hitting that border if the size changes. Expected results
 * come from fixed tables, from PlainLines as a simple model of the rules, or from a second route
 * through the library that must agree with the first. Files live in a TempDir made for the test
 * and go through the helpers of test_support.h, so the same code runs on whichever files the
 * program is linked with.
 */
#include "run/text_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <random>

#include "params/parameter_reader.h"
#include "run/line_end.h"
#include "test_support.h"

namespace vold {
namespace {

// At most keep characters of a line are returned, and the rest of that line is dropped, not passed
// on as another line. AtEnd is asked before each read, so an empty file gives no lines.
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
  // CR LF is one line end, but LF CR is two, with an empty line between them. A Ctrl-Z ends the
  // file wherever it stands, and no empty line follows when it comes right after a line end. The
  // literal with CD after the Ctrl-Z is split because the hex escape would otherwise take C and D
  // as further digits.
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
    // PrintToString shows control bytes as escapes, so a failing case can be told from the others.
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
  // Reading at the end gives an empty line and no error, so only AtEnd tells a blank line from no
  // line.
  EXPECT_EQ(ReadLine(reader, kParameterLineLimit), "");
}

TEST(ReadLine, LinesLongerThanTheBufferAreKeptWholeWhenAsked) {
  test::TempDir dir;
  // The line spans several refills and ends inside a block. Cut to the default limit, it must
  // still be skipped to its end, or its remains would appear before b.
  std::string huge(3 * kFileBufferSize + 17, 'h');
  test::WriteBytes(dir.Path("f"), "a\r\n" + huge + "\r\nb\r\n");
  EXPECT_EQ(ReadAllLines(dir.Path("f"), huge.size() + 10), (std::vector<TextLine>{"a", huge, "b"}));
  EXPECT_EQ(ReadAllLines(dir.Path("f")), (std::vector<TextLine>{"a", huge.substr(0, 255), "b"}));
}

TEST(ReadLine, CrLfSplitAcrossBufferRefillIsOneLineEnd) {
  test::TempDir dir;
  // The CR is the last byte of the first block and the LF the first of the next. A reader that
  // forgot the CR at the refill would report an empty line between the two.
  std::string first(kFileBufferSize - 1, 'a');
  test::WriteBytes(dir.Path("f"), first + "\r\nB\r\n");
  EXPECT_EQ(ReadAllLines(dir.Path("f"), kFileBufferSize), (std::vector<TextLine>{first, "B"}));
}

TEST(ReadLineInto, ReusesTheLineAndReadsAcrossTheEndOfABlock) {
  test::TempDir dir;
  // After this text and its CR LF, the colon of the second line is the last byte of the first
  // block.
  std::string first(kFileBufferSize - 3, 'a');
  test::WriteBytes(dir.Path("f"), first + "\r\n:10420000\r\n:1\r\n");
  TextReader reader;
  ASSERT_TRUE(OpenForReading(reader, dir.Path("f")));
  // Old text in the line must be replaced, not added to.
  TextLine line = "old text";
  ReadLineInto(reader, line, 6);
  EXPECT_EQ(line, "aaaaaa");
  ReadLineInto(reader, line, 6);
  EXPECT_EQ(line, ":10420");  // crosses the end of the first block
  ReadLineInto(reader, line, 100);
  EXPECT_EQ(line, ":1");
  EXPECT_TRUE(AtEnd(reader));
  // At the end of the file the line is cleared, so text of an earlier call cannot pass for a new
  // line.
  ReadLineInto(reader, line, 100);
  EXPECT_EQ(line, "");
}

// The lines of `bytes` by the rules, read one byte at a time.
std::vector<TextLine> PlainLines(const std::string& bytes) {
  std::vector<TextLine> lines;
  size_t i = 0;
  // For a Ctrl-Z inside a line, IsLineEnd has to stop the inner loop too. Neither branch below
  // steps over it, so the line is stored and this condition then ends the reading.
  while (i < bytes.size() && bytes[i] != '\x1A') {
    TextLine line;
    while (i < bytes.size() && !IsLineEnd(bytes[i])) line += bytes[i++];
    if (i < bytes.size() && bytes[i] == '\r') {
      // An LF is taken along only directly after a CR, which makes CR LF one end and leaves LF CR
      // as two.
      if (++i < bytes.size() && bytes[i] == '\n') ++i;
    } else if (i < bytes.size() && bytes[i] == '\n') {
      ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

// Clean CR LF text, then a line that ends in a bare LF, a lone CR or a
// Ctrl-Z at every offset from 0 to 140, so that the end falls in every
// place of a sixteen-byte scan: ReadLine gives the lines the rules give.
TEST(ReadLine, GivesTheLinesOfTheRulesAfterCleanCrLfTextAtEveryOffset) {
  test::TempDir dir;
  for (const char* odd_end : {"\n", "\r", "\x1A"}) {
    for (size_t offset = 0; offset <= 140; ++offset) {
      // At offset 20 with a lone CR, the lines are one clean record, pp, after and last; with a
      // Ctrl-Z, only the first two remain.
      const std::string bytes = test::CrLfTextThenOddEnd(odd_end, offset);
      SCOPED_TRACE(testing::PrintToString(bytes));
      test::WriteBytes(dir.Path("f"), bytes);
      ASSERT_EQ(ReadAllLines(dir.Path("f")), PlainLines(bytes));
    }
  }
}

TEST(WriteLine, WritesTextsAndDecimalNumbersThenCrLf) {
  test::TempDir dir;
  TextWriter writer;
  ASSERT_TRUE(OpenForWriting(writer, dir.Path("t")));
  // uint8_t is a character type, which a stream would print as a character. These values must come
  // out as the digits 0 and 255.
  WriteLine(writer, "A=", uint8_t{0}, " B=", uint8_t{255}, " ", std::string("x"), 1234u);
  Write(writer, "no end");
  ASSERT_TRUE(Close(writer));
  EXPECT_EQ(test::ReadBytes(dir.Path("t")), "A=0 B=255 x1234\r\nno end");
}

TEST(FileReason, NamesTheFileAsANameThenGivesTheReason) {
  NamedText reason = FileReason("dir/a.txt", platform::SystemError("open", ENOENT));
  EXPECT_EQ(reason.text, "dir/a.txt: No such file or directory");
  // The name is the first 9 bytes of the text, the length of dir/a.txt.
  EXPECT_EQ(reason.names, (std::vector<NamePlace>{{0, 9}}));
}

// Files in memory here are given room at once, as the browser's are: the
// file must hold what was written, whatever length was expected.
TEST(ExpectLength, TheFileHoldsWhatWasWrittenWhateverLengthWasExpected) {
  const std::string line(1000, 'h');
  // A whole number of lines of 1002 bytes each, more than three buffers in all. The expected
  // lengths then cover none, too little, the exact size, one byte more and three times as much.
  const size_t written = (kFileBufferSize / line.size() * 3 + 7) * (line.size() + 2);
  for (unsigned long long expected :
       {0ull, 1ull, 1000ull, 1ull * written, written + 1ull, 3ull * written}) {
    test::TempDir dir;
    TextWriter writer;
    ASSERT_TRUE(OpenForWriting(writer, dir.Path("t")));
    ExpectLength(writer, expected);
    for (size_t i = 0; i < written / (line.size() + 2); ++i) WriteLine(writer, line);
    ASSERT_TRUE(Close(writer));
    std::string bytes = test::ReadBytes(dir.Path("t"));
    EXPECT_EQ(bytes.size(), written) << "expected " << expected;
    // Room given beyond the written text must not show up as other bytes, such as zeros.
    EXPECT_EQ(bytes.find_first_not_of("h\r\n"), std::string::npos) << "expected " << expected;
  }
}

TEST(CopyLine, CopiesEveryLineWholeEndingInCrLf) {
  test::TempDir dir;
  // CopyLine takes no limit, so a line longer than the buffer has to arrive whole. The bare LF,
  // the lone CR and the missing end of the last line each become CR LF.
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
  // After Close, nothing but the source and the target is left in the directory.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"dst", "src"}));
}

TEST(OpenForWriting, TargetAppearsOnlyAtCloseAndAnUnclosedWriterLeavesNoTrace) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("t"), "old\r\n");
  {
    TextWriter writer;
    ASSERT_TRUE(OpenForWriting(writer, dir.Path("t")));
    WriteLine(writer, "new");
    // The second name is the writer's own file: the new text gathers there while the target keeps
    // its old content.
    EXPECT_EQ(dir.Names().size(), 2u);
    EXPECT_EQ(test::ReadBytes(dir.Path("t")), "old\r\n");
  }
  // The writer went out of scope without Close, so its file is gone and the target is untouched.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"t"});
  EXPECT_EQ(test::ReadBytes(dir.Path("t")), "old\r\n");
}

TEST(OpenFiles, DirectoriesAndMissingFilesFailToOpen) {
  test::TempDir dir;
  // One reader serves both attempts, so the second failure must replace the number left by the
  // first.
  TextReader reader;
  EXPECT_FALSE(OpenForReading(reader, dir.path));
  EXPECT_EQ(reader.failure.number, EISDIR);
  EXPECT_FALSE(OpenForReading(reader, dir.Path("missing")));
  EXPECT_EQ(reader.failure.number, ENOENT);
  TextWriter writer;
  EXPECT_FALSE(OpenForWriting(writer, dir.path));
  EXPECT_EQ(writer.failure.number, EISDIR);
  EXPECT_FALSE(OpenForWriting(writer, dir.Path("no/such/dir/t")));
  EXPECT_EQ(writer.failure.number, ENOENT);
  // Failed opens for writing must not leave a file behind either.
  EXPECT_TRUE(dir.Names().empty());
}

TEST(OpenFiles, AFileThatIsNoRegularFileFailsWithTheToolsOwnFault) {
  TextReader reader;
  platform::FileIdentity identity;
  EXPECT_FALSE(OpenRegularForReading(reader, "/dev/null", identity));
  EXPECT_EQ(reader.failure.own, platform::OwnFault::kNotRegularFile);
  // No system call failed here, so the number stays 0 and the fault is told by own alone.
  EXPECT_EQ(reader.failure.number, 0);
  TextWriter writer;
  EXPECT_FALSE(OpenForWriting(writer, "/dev/null"));
  EXPECT_EQ(writer.failure.own, platform::OwnFault::kNotRegularFile);
}

}  // namespace
}  // namespace vold

namespace vold {
namespace {

// Line end bytes are frequent enough here to meet every case of the scans.
std::string RandomText(std::mt19937& random, size_t size) {
  const char alphabet[] = "\r\n\x1A:0A";
  std::string bytes(size, 'x');
  // The index stops at 5, which leaves out the literal's closing null character. About one byte in
  // three is drawn from the alphabet, the others are x.
  for (char& c : bytes) c = random() % 3 == 0 ? alphabet[random() % 6] : 'x';
  return bytes;
}

// Each line as ReadLine gives it, whole, then CR LF.
std::string CopiedByReading(const std::string& path) {
  TextReader reader;
  EXPECT_TRUE(OpenForReading(reader, path));
  std::string copy;
  while (!AtEnd(reader)) copy += ReadLine(reader, SIZE_MAX) + "\r\n";
  return copy;
}

// What copying `input` line by line, or by CopyRemainingLines when `bulk`,
// writes.
std::string Copied(const test::TempDir& dir, const std::string& input, bool bulk) {
  test::WriteBytes(dir.Path("in"), input);
  TextReader reader;
  EXPECT_TRUE(OpenForReading(reader, dir.Path("in")));
  TextWriter writer;
  EXPECT_TRUE(OpenForWriting(writer, dir.Path("out")));
  if (bulk) {
    CopyRemainingLines(reader, writer);
  } else {
    while (!AtEnd(reader)) CopyLine(reader, writer);
  }
  EXPECT_TRUE(Close(writer));
  return test::ReadBytes(dir.Path("out"));
}

TEST(CopyLine, WritesEachLineAsReadLineReadsItAndSoDoesTheBulkCopy) {
  // The fixed seed gives the same random input on every run, so a failure can be repeated.
  std::mt19937 random(5);
  test::TempDir dir;
  std::string clean_block;
  // The growing number makes the lines longer as i gains digits, so their ends do not keep one
  // fixed spacing.
  for (int i = 0; clean_block.size() < 3 * kFileBufferSize; ++i)
    clean_block += ":10420000" + std::to_string(i) + "\r\n";
  std::vector<std::string> inputs = {
      clean_block,
      clean_block.substr(0, kFileBufferSize - 1) + "\r\n" + clean_block,
      clean_block + "\n\r\rtail",
      std::string(kFileBufferSize + 3, 'L') + "\r\n" + clean_block + "\x1A" + clean_block,
      RandomText(random, 2 * kFileBufferSize + 100),
      "",
      "\r",
  };
  // Clean CR LF text, then a bare LF, a lone CR or a Ctrl-Z at every offset
  // from 0 to 140 bytes, and at the end of a buffer.
  std::string clean;
  while (clean.size() < 160) clean += ":10420000AB\r\n";
  // The clean lines are 13 bytes long, so some cuts fall between CR and LF. At offset 12 the text
  // ends in CR, and an added LF completes the pair instead of standing alone.
  for (size_t offset = 0; offset <= 140; ++offset)
    for (const char* end : {"\n", "\r", "\x1A"})
      inputs.push_back(clean.substr(0, offset) + end + "tail\r\nlast");
  for (const char* end : {"\n", "\r", "\r\n", "\x1A"})
    inputs.push_back(clean_block.substr(0, kFileBufferSize - 1) + end + "tail");
  // The same text with LF or CR alone, or mixed, cut at every place around
  // the end of a buffer; and lines longer than half of one.
  for (const char* end : {"\n", "\r", "\n\r"}) {
    std::string other;
    // Each line is taken up to its CR and given the other end. The block finishes with CR LF, so
    // find succeeds for each line and the loop stops exactly at the block's size.
    for (size_t at = 0; at < clean_block.size(); at = clean_block.find('\n', at) + 1)
      other += clean_block.substr(at, clean_block.find('\r', at) - at) + end;
    // The CR LF put in at the cut falls before, across and after the end of the first buffer.
    for (size_t cut = kFileBufferSize - 20; cut <= kFileBufferSize + 2; ++cut)
      inputs.push_back(other.substr(0, cut) + "\r\n" + other.substr(cut));
    inputs.push_back(other + std::string(kFileBufferSize / 2 + 7, 'L') + end + other + "\x1A");
  }
  std::string mixed;
  for (int i = 0; mixed.size() < 2 * kFileBufferSize; ++i)
    mixed += ":1042" + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  inputs.push_back(mixed);
  for (const std::string& input : inputs) {
    // This call also writes the file "in" that CopiedByReading reads on the next line, so it has
    // to come first.
    std::string plain = Copied(dir, input, false);
    ASSERT_EQ(plain, CopiedByReading(dir.Path("in"))) << "input of " << input.size() << " bytes";
    // The bulk copy may take whole stretches at once, but its output must match the line-by-line
    // copy byte for byte.
    ASSERT_EQ(Copied(dir, input, true), plain) << testing::PrintToString(input.substr(0, 200));
  }
}

// However a file is read (line by line, through refills, copied whole, or
// just to its end), its digest is that of its bytes up to the first
// Ctrl-Z, where every reader stops.
TEST(DigestOfRead, CoversTheFileUpToItsFirstCtrlZHoweverItIsRead) {
  test::TempDir dir;
  std::string block;
  for (int i = 0; block.size() < 2 * kFileBufferSize + 77; ++i)
    block += ":10420000" + std::to_string(i) + (i % 3 == 0 ? "\n" : "\r\n");
  // The third input has its Ctrl-Z as the first byte after a full buffer. The fourth starts with
  // one, so its digest is that of no bytes at all.
  const std::string inputs[] = {
      block,
      block + "\x1A" + block,
      block.substr(0, kFileBufferSize) + "\x1A" + "after",
      "\x1A" + block,
      "",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.size());
    ContentDigester digester;
    // Without a Ctrl-Z, find gives npos and substr keeps the whole input.
    AddBytes(digester, std::string_view(input).substr(0, input.find('\x1A')));
    const ContentDigest expected = DigestOf(digester);
    test::WriteBytes(dir.Path("in"), input);
    using Reading = std::function<void(TextReader&)>;
    // The readings stop at different places: before the first byte, at the end with lines cut to
    // 20 characters, after one line, and at the end of a bulk copy. Bytes that were cut off or
    // skipped count in the digest too.
    const Reading readings[] = {
        [](TextReader&) {},
        [](TextReader& reader) {
          TextLine scratch;
          while (!AtEnd(reader)) ReadLineView(reader, scratch, 20);
        },
        [](TextReader& reader) {
          // The empty file and the one starting with a Ctrl-Z have no line to skip.
          if (!AtEnd(reader)) SkipLine(reader);
        },
        [&](TextReader& reader) {
          TextWriter writer;
          ASSERT_TRUE(OpenForWriting(writer, dir.Path("out")));
          CopyRemainingLines(reader, writer);
        },
    };
    for (const Reading& reading : readings) {
      TextReader reader;
      ASSERT_TRUE(OpenForReading(reader, dir.Path("in")));
      reading(reader);
      // Takes in whatever the reading left over. Without it, the reading that does nothing could
      // not give the digest of the whole text.
      ReadToEnd(reader);
      EXPECT_EQ(DigestOfRead(reader), expected);
      Close(reader);
    }
  }
}

}  // namespace
}  // namespace vold
