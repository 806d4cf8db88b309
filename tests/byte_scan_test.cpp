#include "run/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "image/hex_text.h"
#include "test_support.h"

namespace vold {
namespace {

struct RunFound {
  size_t lines = 0, line_length = 0;
  bool operator==(const RunFound&) const = default;
};

void PrintTo(const RunFound& found, std::ostream* out) {
  *out << found.lines << " lines of " << found.line_length;
}

// Bytes as C writes them, for a failure's message.
std::string Shown(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

RunFound FastRun(const std::string& bytes) {
  RunFound found;
  found.lines = SixteenByteRecordRun(bytes.data(), bytes.data() + bytes.size(), found.line_length);
#if defined(__SSE2__)
  // The SSE2 form alone, and with AVX2 first where the processor has it,
  // find the same.
  for (bool two_at_a_time : {false, true}) {
    RunFound also;
    also.lines = sse2::SixteenByteRecordRun(bytes.data(), bytes.data() + bytes.size(),
                                            also.line_length, two_at_a_time);
    EXPECT_EQ(also.lines, found.lines) << two_at_a_time;
    EXPECT_EQ(also.line_length, found.line_length) << two_at_a_time;
  }
#endif
  return found;
}

RunFound PlainRun(const std::string& bytes) {
  RunFound found;
  found.lines =
      portable::SixteenByteRecordRun(bytes.data(), bytes.data() + bytes.size(), found.line_length);
  return found;
}

// Lines of every shape a record check meets: records of sixteen data
// bytes right and wrong in each field, in either case, other records, and
// lines that are none, each without its line end.
std::vector<std::string> LineShapes() {
  const std::string good = test::DataRecord(0x4210, test::SampleData(0x4210));
  std::vector<std::string> shapes = {
      good,
      test::DataRecord(0xFFF0, std::vector<uint8_t>(16, 0xFF)),
      test::DataRecord(0, std::vector<uint8_t>(16, 0)),
      test::DataRecord(0x1234, test::SampleData(0x1234, 15)),
      test::DataRecord(0x1234, test::SampleData(0x1234, 17)),
      test::DataRecord(0x1234, test::SampleData(0x1234, 32)),
      test::Record(1, 0, {}),
      test::Record(4, 0, {0x00, 0x01}),
      test::Record(2, 0, test::SampleData(0, 16)),
      test::Record(3, 0, test::SampleData(0, 16)),
      test::Record(5, 0, test::SampleData(0, 16)),
      test::Record(6, 0, test::SampleData(0, 16)),
      "",
      ":",
      good.substr(0, 42),
      good + "0",
      good + "00",
  };
  std::string lower = good;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  shapes.push_back(lower);
  // Every byte of the good record changed to a byte next to a digit's
  // range, to another digit, or to a line end.
  for (size_t at = 0; at < good.size(); ++at) {
    for (char c : {'0', '9', 'A', 'F', 'a', 'f', '/', ':', '@', 'G', '`', 'g', '\r', '\n', '\x1A',
                   '\0', '\x80', '\xB0', '\xFF'}) {
      if (c == good[at]) continue;
      std::string changed = good;
      changed[at] = c;
      shapes.push_back(changed);
    }
  }
  return shapes;
}

const char* const kLineEnds[] = {"\r\n", "\n", "\r", "\r\r", "\n\r", "\x1A", ""};

// Every shape with every line end, alone and before the good record with
// each line end, and the bytes cut short at every length: the SSE2 and
// the portable forms find the same run.
TEST(SixteenByteRecordRun, AgreesWithThePlainCheckOnEveryRecordShape) {
  const std::vector<std::string> shapes = LineShapes();
  const std::string good = shapes[0];
  for (const std::string& shape : shapes) {
    for (const char* end : kLineEnds) {
      for (const char* next_end : kLineEnds) {
        std::string bytes = shape + end + good + next_end + good + "\r\n";
        for (size_t length = 0; length <= bytes.size(); ++length) {
          std::string cut = bytes.substr(0, length);
          ASSERT_EQ(FastRun(cut), PlainRun(cut)) << Shown(cut);
        }
      }
    }
  }
}

// What the run takes is what the record rules take: each line of it a
// valid record of 16 data bytes and type 00, ending as the first does.
TEST(SixteenByteRecordRun, TakesOnlyValidDataRecordsOfSixteenBytes) {
  for (const std::string& shape : LineShapes()) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
      std::string bytes = shape + end + ":";
      RunFound found = PlainRun(bytes);
      bool valid = CheckRecord(shape) == RecordFault::kNone && shape.size() == 43 &&
                   RecordType(shape) == kDataRecordType;
      EXPECT_EQ(found.lines, valid ? 1u : 0u) << shape << Shown(end);
      if (valid) {
        EXPECT_EQ(found.line_length, 43 + std::string(end).size());
      }
    }
  }
  // A lone CR followed by an LF is a CR LF; lines end in one way all along.
  const std::string good = LineShapes()[0];
  EXPECT_EQ(PlainRun(good + "\r\n" + good + "\r\n" + good + "\n:"), (RunFound{2, 45}));
  EXPECT_EQ(PlainRun(good + "\n" + good + "\n" + good + "\r\n:"), (RunFound{2, 44}));
  EXPECT_EQ(PlainRun(good + "\r" + good + "\r" + good + "\r\n"), (RunFound{2, 44}));
  // The byte after a line end's first lies in the bytes, to tell a lone CR.
  EXPECT_EQ(PlainRun(good + "\r\n" + good + "\r\n"), (RunFound{2, 45}));
  EXPECT_EQ(PlainRun(good + "\n" + good + "\n"), (RunFound{1, 44}));
  EXPECT_EQ(PlainRun(good + "\r" + good + "\r"), (RunFound{1, 44}));
}

// Random lines of those shapes, with random line ends and now and then a
// byte changed anywhere, from every place: both forms find the same run.
TEST(SixteenByteRecordRun, AgreesWithThePlainCheckOnRandomLines) {
  const std::vector<std::string> shapes = LineShapes();
  std::mt19937 random(31);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    size_t lines = random() % 12;
    for (size_t i = 0; i < lines; ++i) {
      bytes += random() % 3 == 0 ? shapes[random() % shapes.size()] : shapes[0];
      bytes += random() % 4 == 0 ? kLineEnds[random() % std::size(kLineEnds)] : "\r\n";
    }
    if (!bytes.empty() && random() % 2 == 0) bytes[random() % bytes.size()] ^= 1 << (random() % 8);
    for (size_t from = 0; from < bytes.size(); from += 1 + random() % 9) {
      std::string rest = bytes.substr(from);
      ASSERT_EQ(FastRun(rest), PlainRun(rest)) << Shown(rest);
    }
  }
}

// The copy of `bytes` by one `form`: 0 the portable one, 1 the one the
// tool runs, 2 SSE2 alone, 3 SSE2 with AVX2 first where the processor has
// it.
std::string CopiedWithCrLf(const std::string& bytes, char ending, int form) {
  std::string out(2 * bytes.size() + kCopySlack, '\0');
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  char* copied = out.data();
  switch (form) {
    case 0:
      copied = portable::CopyGivingCrLf(begin, end, ending, copied);
      break;
#if defined(__SSE2__)
    case 2:
      copied = sse2::CopyGivingCrLf(begin, end, ending, copied, false);
      break;
    case 3:
      copied = sse2::CopyGivingCrLf(begin, end, ending, copied, true);
      break;
#endif
    default:
      copied = CopyGivingCrLf(begin, end, ending, copied);
      break;
  }
  out.resize(static_cast<size_t>(copied - out.data()));
  return out;
}

// Bytes of every length up to 200 with line ends of both kinds anywhere,
// few or many: both forms give each CR (or LF) its CR LF alike.
TEST(CopyGivingCrLf, AgreesWithThePlainCopy) {
  std::mt19937 random(37);
  for (int round = 0; round < 4000; ++round) {
    std::string bytes(random() % 200, '0');
    unsigned density = 1 + random() % 60;
    for (char& c : bytes) c = random() % density == 0 ? "\r\n"[random() % 2] : ":0A"[random() % 3];
    for (char ending : {'\r', '\n'}) {
      std::string plain = CopiedWithCrLf(bytes, ending, 0);
      for (int form = 1; form <= 3; ++form)
        ASSERT_EQ(CopiedWithCrLf(bytes, ending, form), plain) << form << " " << Shown(bytes);
      std::string expected;
      for (char c : bytes) expected += c == ending ? std::string("\r\n") : std::string(1, c);
      ASSERT_EQ(plain, expected);
    }
  }
}

TEST(FindLineEnd, AgreesWithThePlainScan) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 80, 'x');
    for (char& c : bytes) c = static_cast<char>(random() % 8 == 0 ? random() % 32 : random() % 256);
    // Every offset from the start, so each lane of a wide scan is met.
    size_t start = random() % (bytes.size() + 1);
    const char* begin = bytes.data() + start;
    const char* end = bytes.data() + bytes.size();
    ASSERT_EQ(FindLineEnd(begin, end), portable::FindLineEnd(begin, end))
        << testing::PrintToString(bytes);
    ASSERT_EQ(CrLfRunEnd(begin, end), portable::CrLfRunEnd(begin, end))
        << testing::PrintToString(bytes);
  }
}

// Clean CR LF text, then a line that ends in a bare LF, a lone CR or a
// Ctrl-Z at every offset from 0 to 140, so that the end falls in every
// place of a sixteen-byte scan: the wide and the plain scans agree, and the
// run of CR LF lines ends before the odd line.
TEST(FindLineEnd, AgreesWithThePlainScanAfterCleanCrLfTextAtEveryOffset) {
  for (const char* odd_end : {"\n", "\r", "\x1A"}) {
    for (size_t offset = 0; offset <= 140; ++offset) {
      const std::string bytes = test::CrLfTextThenOddEnd(odd_end, offset);
      SCOPED_TRACE(testing::PrintToString(bytes));
      ASSERT_EQ(portable::FindLineEnd(bytes.data(), bytes.data() + bytes.size()) - bytes.data(),
                static_cast<long>(bytes.find_first_of("\r\n\x1A")));
      ASSERT_EQ(portable::CrLfRunEnd(bytes.data(), bytes.data() + bytes.size()) - bytes.data(),
                static_cast<long>(bytes.rfind("\r\n", offset) == std::string::npos
                                      ? 0
                                      : bytes.rfind("\r\n", offset) + 2));
      for (size_t start = 0; start <= bytes.size(); ++start) {
        const char* begin = bytes.data() + start;
        const char* end = bytes.data() + bytes.size();
        ASSERT_EQ(FindLineEnd(begin, end), portable::FindLineEnd(begin, end)) << "from " << start;
        ASSERT_EQ(CrLfRunEnd(begin, end), portable::CrLfRunEnd(begin, end)) << "from " << start;
      }
    }
  }
}

TEST(SumHexPairs, AgreesWithThePlainSum) {
  std::mt19937 random(13);
  const char alphabet[] = "0123456789ABCDEFabcdef:G@`g/\r\n";
  for (int round = 0; round < 20000; ++round) {
    std::string digits(random() % 80, '0');
    bool clean = round % 2 == 0;  // mostly valid digits, as in real images
    for (char& c : digits) c = alphabet[random() % (clean ? 22 : sizeof alphabet - 1)];
    uint8_t fast = 0, plain = 0;
    bool fast_valid = SumHexPairs(digits, fast), plain_valid = portable::SumHexPairs(digits, plain);
    ASSERT_EQ(fast_valid, plain_valid) << digits;
    if (plain_valid) {
      ASSERT_EQ(fast, plain) << digits;
    }
  }
}

// A digit that is not one, and an odd count, at every place of a
// sixteen-digit step: the wide and the plain sum agree.
TEST(SumHexPairs, AgreesWithThePlainSumAtEveryOffset) {
  const std::string clean = "0123456789ABCDEFabcdef";
  for (size_t length = 0; length <= 140; ++length) {
    std::string digits;
    for (size_t i = 0; i < length; ++i) digits += clean[(i * 7) % clean.size()];
    for (size_t bad = 0; bad <= length; ++bad) {
      std::string text = digits;
      if (bad < length) text[bad] = "G:/@g\r"[bad % 6];
      uint8_t wide = 0, plain = 0;
      bool wide_valid = SumHexPairs(text, wide), plain_valid = portable::SumHexPairs(text, plain);
      ASSERT_EQ(wide_valid, plain_valid) << text;
      ASSERT_EQ(plain_valid, bad == length) << text;
      if (plain_valid) {
        ASSERT_EQ(wide, plain) << text;
      }
    }
  }
}

}  // namespace
}  // namespace vold
