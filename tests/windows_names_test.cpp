/*
 * Checks by example how a Windows path or file name, held as UTF-8 bytes, is classified, cut,
 * measured and converted to and from UTF-16. The table-driven tests walk rows of input and
 * expected result with EXPECT_EQ, so one wrong row does not hide the next, and they print the
 * input because a row has no other name. No state is shared between tests, so their order does not
 * matter. Characters outside ASCII are mostly spelled as hex escapes; where a letter from a to f
 * follows one, the literal is split, or the escape would swallow that letter.
 */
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
      {"\\\\?\\C:\\work\\nul.hex", DeviceKind::kReserved},
      {"\\\\?\\UNC\\server\\share\\AUX", DeviceKind::kReserved},
      {"\\\\?\\Z:\\NUL", DeviceKind::kReserved},
      {"\\\\.\\C:\\work\\nul.hex", DeviceKind::kOther},
      {"\\\\?\\UNC\\server\\share\\out.hex", DeviceKind::kFile},
      {"\\\\server\\share\\LPT2", DeviceKind::kWaiting},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceOf(c.path), c.kind) << c.path;
}

// No u"" literal holds an unpaired surrogate: such units are given one by
// one.
TEST(Utf8OfUtf16, KeepsAnUnpairedSurrogateAsTheBytesOfItsValue) {
  // Each row is checked in both directions, so only pairs that convert back unchanged belong here;
  // input with broken bytes is tested separately below. An unpaired surrogate takes the three-byte
  // pattern of its value: 0xD800 splits into the bits 1101, 100000 and 000000, which gives ED A0
  // 80.
  const struct {
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {u"out.hex", "out.hex"},
      {u"\u00DC\u0412", "\xC3\x9C\xD0\x92"},
      {u"\U0001F4E1.hex", "\xF0\x9F\x93\xA1.hex"},  // a pair: one character
      {std::u16string{0xD800} + u".hex", "\xED\xA0\x80.hex"},
      {u"x" + std::u16string{0xDC00}, "x\xED\xB0\x80"},
      {std::u16string{0xDBFF, u'a'},
       "\xED\xAF\xBF"
       "a"},
      // A low surrogate before a high one pairs with nothing.
      {std::u16string{0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"},
      {std::u16string{0xFFFD}, "\xEF\xBF\xBD"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8OfUtf16(c.units), c.utf8) << c.utf8;
    EXPECT_EQ(Utf16OfUtf8(c.utf8), c.units) << c.utf8;
  }
}

// The count of replacements is the point: one U+FFFD for each byte, not one for a whole bad
// sequence. F4 90 80 80 would decode to 0x110000, just past the last code point 0x10FFFF, so none
// of its four bytes begins a character and four replacements come out.
TEST(Utf16OfUtf8, ShowsEachByteThatBeginsNoCharacterAsAReplacement) {
  const std::u16string replaced{0xFFFD};
  EXPECT_EQ(Utf16OfUtf8("a\xFF"
                        "b"),
            u"a" + replaced + u"b");
  EXPECT_EQ(Utf16OfUtf8("\xC0\xAF"), replaced + replaced);  // an overlong '/'
  EXPECT_EQ(Utf16OfUtf8("\xE2\x82"), replaced + replaced);  // cut short
  EXPECT_EQ(Utf16OfUtf8("\xF4\x90\x80\x80"), replaced + replaced + replaced + replaced);
}

// The conversion to UTF-16 cannot tell a bad byte from a real U+FFFD, since both come out as
// 0xFFFD, so this answer has to come from the bytes. A surrogate outranks a bad byte even when the
// bad byte comes first, as in the row that starts with FF and ends with ED B0 80: the search may
// not stop at the first fault. ED BF BF is U+DFFF, the last surrogate.
TEST(TextOf, TellsNamesWindowsCanBeGivenFromTheOthers) {
  const struct {
    const char* name;
    NameText text;
  } cases[] = {
      {"out.hex", NameText::kUtf8},
      {"\xD0\x92\xD1\x8B\xD1\x85\xD0\xBE\xD0\xB4.hex", NameText::kUtf8},
      {"\xF0\x9F\x93\xA1.hex", NameText::kUtf8},
      {"\xEF\xBF\xBD.hex", NameText::kUtf8},  // U+FFFD is a character like any other
      {"\xED\x9F\xBF", NameText::kUtf8},      // U+D7FF, just below the surrogates
      {"\xED\xA0\x80.hex", NameText::kUnpairedSurrogate},
      {"sub\\\xED\xBF\xBFx.hex", NameText::kUnpairedSurrogate},
      {"\xFF.hex\xED\xB0\x80", NameText::kUnpairedSurrogate},
      {"\xFF.hex", NameText::kNotUtf8},
      {"\xC3", NameText::kNotUtf8},
      {"\xE0\x80\xAE", NameText::kNotUtf8},  // an overlong '.'
      {"\xF4\x90\x80\x80", NameText::kNotUtf8},
  };
  for (const auto& c : cases) EXPECT_EQ(TextOf(c.name), c.text) << c.name;
}

TEST(NamesStream, FindsAColonOutsideTheDrive) {
  const struct {
    const char* path;
    bool stream;
  } cases[] = {
      {"out.hex:stream", true},
      {"out.hex::$DATA", true},
      {"Options.txt:x", true},
      {"sub\\out.hex:", true},
      {"C:\\work\\out.hex:s", true},
      {"C:x:y", true},
      {"\\\\?\\C:\\work\\out.hex::$DATA", true},
      {"\\\\?\\UNC\\server\\share\\out.hex:s", true},
      {"\\\\server\\share\\x:y", true},
      {":x", true},
      {"out.hex", false},
      {"C:", false},
      {"C:x", false},
      {"d:\\work\\out.hex", false},
      {"\\\\?\\C:\\work\\out.hex", false},
      {"//?/z:/work/out.hex", false},
      {"\\\\.\\C:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesStream(c.path), c.stream) << c.path;
}

// Windows does not resolve dot parts after \\?\, so there "." and ".." would be taken as literal
// names. A part must be exactly one or two dots to count: ".hex", "..x" and "out." do not.
TEST(HasUnresolvedDots, FindsDotPartsOnlyInPathsTakenAsTheyStand) {
  const struct {
    const char* path;
    bool unresolved;
  } cases[] = {
      {"\\\\?\\Z:\\work\\.\\out.hex", true},
      {"\\\\?\\Z:\\work\\sub\\..\\out2.hex", true},
      {"\\\\?\\Z:\\work\\..", true},
      {"\\\\?\\UNC\\server\\share\\.\\x", true},
      {"\\\\?\\Z:\\work\\out.hex", false},
      {"\\\\?\\Z:\\work\\.hex\\..x\\out.", false},
      {"\\\\.\\Z:\\work\\..\\out.hex", false},  // \\.\ paths are resolved
      {"work\\..\\out.hex", false},
      {"..\\out.hex", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasUnresolvedDots(c.path), c.unresolved) << c.path;
}

// An empty result means either that the path has no folder part or that its folder is a root or a
// bare drive; a caller cannot tell these apart from the result. A run of separators before the
// last part is dropped whole, and a path ending in a separator gives the name before it.
TEST(FolderOf, GivesTheFolderOfTheLastPartUpToARoot) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"sub\\out.hex", "sub"},
      {"out.hex\\", "out.hex"},
      {"out.hex\\x.hex", "out.hex"},
      {"a/b\\\\c.hex", "a/b"},
      {"a\\b", "a"},
      {"out.hex", ""},
      {"C:\\out.hex", ""},
      {"C:out.hex", ""},
      {"\\out.hex", ""},
      {"\\\\?\\C:\\out.hex", ""},
      {"\\\\?\\C:\\work\\out.hex", "\\\\?\\C:\\work"},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

// Goes through all 256 byte values; the counter is an int because an unsigned char would wrap
// before reaching 256. Refused bytes are collected in rising order, so the marks in the expected
// string must stand in ASCII order. The slash and the backslash are not refused here, so a caller
// that wants a bare name must test for them itself. Bytes from 0x80 up pass, which lets UTF-8
// names through.
TEST(IsForbiddenInName, RefusesControlCharactersAndTheNineMarks) {
  std::string refused;
  for (int c = 0; c < 256; ++c)
    if (IsForbiddenInName(static_cast<unsigned char>(c))) refused += static_cast<char>(c);
  std::string expected;
  for (int c = 0; c < 0x20; ++c) expected += static_cast<char>(c);
  EXPECT_EQ(refused, expected + "\"*:<>?|");
}

// Windows limits names in UTF-16 units, not bytes or characters: the dish takes four bytes but two
// units, and with ".hex" that makes 6.
TEST(Utf16Length, CountsPairsBeyondTheBasicPlane) {
  EXPECT_EQ(Utf16Length(""), 0u);
  EXPECT_EQ(Utf16Length("out.hex"), 7u);
  EXPECT_EQ(Utf16Length("\xC3\x9C"), 1u);              // Ü
  EXPECT_EQ(Utf16Length("\xEF\xBD\x8F"), 1u);          // full-width o
  EXPECT_EQ(Utf16Length("\xF0\x9F\x93\xA1.hex"), 6u);  // a satellite dish and .hex
}

// The length is that of one part, not of the path: the last case is 404 characters long in all,
// yet gives 200. The extension belongs to its part, hence 256 + 4 = 260.
TEST(LongestPart, CountsEachPartBetweenSeparators) {
  EXPECT_EQ(LongestPart("a\\bbb/cc"), 3u);
  EXPECT_EQ(LongestPart(std::string(256, 'n') + ".hex"), 260u);
  EXPECT_EQ(LongestPart("C:\\" + std::string(200, 'd') + "\\" + std::string(200, 'e')), 200u);
}

// The result is a byte offset. For a path that ends in a separator it equals the path's size, so a
// substring taken from it is empty but still valid.
TEST(LastPartStart, FindsTheNameAfterFoldersAndDrive) {
  EXPECT_EQ(LastPartStart("out.hex"), 0u);
  EXPECT_EQ(LastPartStart("a\\out.hex"), 2u);
  EXPECT_EQ(LastPartStart("a/b\\out.hex"), 4u);
  EXPECT_EQ(LastPartStart("D:out.hex"), 2u);
  EXPECT_EQ(LastPartStart("D:\\"), 3u);
}

// The second argument is a limit in bytes, and the result is the longest whole-character prefix
// within it, at most the string's size. In "a" and the dish, the dish fills bytes 1 to 4, so
// limits 2 and 4 both fall back to 1, and only 5 takes it in.
TEST(PrefixWithin, CountsBytesAndNeverEndsInsideACharacter) {
  const std::string dish = "\xF0\x9F\x93\xA1";  // two units, four bytes
  EXPECT_EQ(PrefixWithin("abc", 5), 3u);
  EXPECT_EQ(PrefixWithin("abc", 2), 2u);
  EXPECT_EQ(PrefixWithin("a" + dish, 2), 1u);
  EXPECT_EQ(PrefixWithin("a" + dish, 4), 1u);
  EXPECT_EQ(PrefixWithin("a" + dish, 5), 5u);
  EXPECT_EQ(PrefixWithin("\xC3\x9C\xC3\x9C", 1), 0u);
  EXPECT_EQ(PrefixWithin("\xC3\x9C\xC3\x9C", 3), 2u);
  EXPECT_EQ(PrefixWithin("", 3), 0u);
  // 120 Cyrillic letters and ".hex", 244 bytes: 242 bytes are kept, which
  // both Windows (in units) and Linux (in bytes) take with ".tmp.XXXXXXXX".
  std::string cyrillic;
  for (int i = 0; i < 120; ++i) cyrillic += "\xD0\x96";
  // The letters take 240 bytes, so the cut falls after ".h", between single-byte characters, and
  // nothing more is lost. The limit 239 below splits the last letter and drops back to 238.
  EXPECT_EQ(PrefixWithin(cyrillic + ".hex", 242), 242u);
  EXPECT_EQ(PrefixWithin(cyrillic, 239), 238u);
}

// A share's two leading backslashes are replaced by \\?\UNC\, not kept behind it. Paths already
// prefixed stay as they are, so applying the function twice does no harm. A relative name is left
// alone, so the caller must make a path full first if it is to get the prefix.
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
