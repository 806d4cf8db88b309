#include "run/windows_names.h"

#include <gtest/gtest.h>

namespace vold::windows_names {
namespace {

TEST(DeviceOf, TellsDevicesFromFilesByTheirLastPart) {
  const struct {
    const char* path;
    DeviceKind kind;
  } cases[] = {
      {"out.hex", DeviceKind::kFile},
      {"NUL", DeviceKind::kOther},
      {"nul.hex", DeviceKind::kOther},
      {"Nul.tar.gz", DeviceKind::kOther},
      {"nul.", DeviceKind::kOther},
      {"NUL  ", DeviceKind::kOther},
      {"nul .hex", DeviceKind::kOther},
      {"nul:", DeviceKind::kOther},
      {"CON", DeviceKind::kOther},
      {"con.txt", DeviceKind::kOther},
      {"CONIN$", DeviceKind::kOther},
      {"conout$.hex", DeviceKind::kOther},
      {"sub\\dir\\AUX", DeviceKind::kWaiting},
      {"sub/prn.txt", DeviceKind::kWaiting},
      {"D:com1", DeviceKind::kWaiting},
      {"COM0", DeviceKind::kWaiting},
      {"COM9.hex", DeviceKind::kWaiting},
      {"LPT1.hex", DeviceKind::kWaiting},
      {"lpt\xC2\xB9", DeviceKind::kWaiting},
      {"COM\xC2\xB2.txt", DeviceKind::kWaiting},
      {"COM\xC2\xB3", DeviceKind::kWaiting},
      {"COM10", DeviceKind::kFile},
      {"COM", DeviceKind::kFile},
      {"COMA", DeviceKind::kFile},
      {"console.hex", DeviceKind::kFile},
      {"null.hex", DeviceKind::kFile},
      {"nul\\out.hex", DeviceKind::kFile},
      {"xnul", DeviceKind::kFile},
      {"auxiliary.txt", DeviceKind::kFile},
      {"COM\xC2\xB9x", DeviceKind::kFile},
      {"\\\\.\\COM1", DeviceKind::kWaiting},
      {"//./com3", DeviceKind::kWaiting},
      {"\\\\.\\pipe\\name", DeviceKind::kOther},
      {"\\\\.\\C:", DeviceKind::kOther},
      {"\\\\?\\GLOBALROOT\\Device\\Null", DeviceKind::kOther},
      {"\\\\.\\Z:\\work\\out.hex", DeviceKind::kFile},
      {"\\\\?\\C:\\work\\out.hex", DeviceKind::kFile},
      {"\\\\?\\C:\\work\\nul.hex", DeviceKind::kOther},
      {"\\\\?\\UNC\\server\\share\\out.hex", DeviceKind::kFile},
      {"\\\\server\\share\\LPT2", DeviceKind::kWaiting},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceOf(c.path), c.kind) << c.path;
}

TEST(IsForbiddenInName, RefusesControlCharactersAndTheNineMarks) {
  std::string refused;
  for (int c = 0; c < 256; ++c)
    if (IsForbiddenInName(static_cast<unsigned char>(c))) refused += static_cast<char>(c);
  std::string expected;
  for (int c = 0; c < 0x20; ++c) expected += static_cast<char>(c);
  EXPECT_EQ(refused, expected + "\"*:<>?|");
}

TEST(Utf16Length, CountsPairsBeyondTheBasicPlane) {
  EXPECT_EQ(Utf16Length(""), 0u);
  EXPECT_EQ(Utf16Length("out.hex"), 7u);
  EXPECT_EQ(Utf16Length("\xC3\x9C"), 1u);              // Ü
  EXPECT_EQ(Utf16Length("\xEF\xBD\x8F"), 1u);          // full-width o
  EXPECT_EQ(Utf16Length("\xF0\x9F\x93\xA1.hex"), 6u);  // a satellite dish and .hex
}

TEST(LongestPart, CountsEachPartBetweenSeparators) {
  EXPECT_EQ(LongestPart("a\\bbb/cc"), 3u);
  EXPECT_EQ(LongestPart(std::string(256, 'n') + ".hex"), 260u);
  EXPECT_EQ(LongestPart("C:\\" + std::string(200, 'd') + "\\" + std::string(200, 'e')), 200u);
}

TEST(LastPartStart, FindsTheNameAfterFoldersAndDrive) {
  EXPECT_EQ(LastPartStart("out.hex"), 0u);
  EXPECT_EQ(LastPartStart("a\\out.hex"), 2u);
  EXPECT_EQ(LastPartStart("a/b\\out.hex"), 4u);
  EXPECT_EQ(LastPartStart("D:out.hex"), 2u);
  EXPECT_EQ(LastPartStart("D:\\"), 3u);
}

TEST(PrefixWithinUnits, NeverEndsInsideACharacter) {
  const std::string dish = "\xF0\x9F\x93\xA1";  // two units
  EXPECT_EQ(PrefixWithinUnits("abc", 5), 3u);
  EXPECT_EQ(PrefixWithinUnits("abc", 2), 2u);
  EXPECT_EQ(PrefixWithinUnits("a" + dish, 2), 1u);
  EXPECT_EQ(PrefixWithinUnits("a" + dish, 3), 5u);
  EXPECT_EQ(PrefixWithinUnits("\xC3\x9C\xC3\x9C", 1), 2u);
  EXPECT_EQ(PrefixWithinUnits("", 3), 0u);
}

TEST(ExtendedForm, PrefixesDrivePathsAndSharesOnly) {
  const struct {
    const char* full;
    const char* extended;
  } cases[] = {
      {"C:\\work\\out.hex", "\\\\?\\C:\\work\\out.hex"},
      {"z:\\out.hex", "\\\\?\\z:\\out.hex"},
      {"\\\\server\\share\\out.hex", "\\\\?\\UNC\\server\\share\\out.hex"},
      {"\\\\?\\C:\\work\\out.hex", "\\\\?\\C:\\work\\out.hex"},
      {"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share\\x"},
      {"\\\\.\\C:\\work\\out.hex", "\\\\.\\C:\\work\\out.hex"},
      {"out.hex", "out.hex"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtendedForm(c.full), c.extended) << c.full;
}

}  // namespace
}  // namespace vold::windows_names
