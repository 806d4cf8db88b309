// Hex text helpers and the record checksum. Records are edited as text,
// never parsed into bytes: a value becomes two hex digits put over two
// characters of a record line, and the checksum field is then worked out
// again from the line's own digits.
//
// Positions are counted from 1, the ":" being position 1, so data byte d of
// a record lies at positions 10 + 2d and 11 + 2d and the checksum is the
// last two characters. Digits written here are always upper-case; digits of
// either case are read.
#ifndef VOLD_KRT_IMAGE_HEX_TEXT_H_
#define VOLD_KRT_IMAGE_HEX_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/image_format.h"
#include "run/run_state.h"

namespace vold {

// '0'-'9' give 0-9, 'A'-'F' and 'a'-'f' give 10-15. Other characters are not
// rejected; they give other values.
inline uint8_t HexDigitValue(char ch) {
  if (ch >= 'a' && ch <= 'f') return static_cast<uint8_t>(ch - 'a' + 10);
  uint8_t v = static_cast<uint8_t>(static_cast<uint8_t>(ch) - 48);
  if (v > 9) v = static_cast<uint8_t>(v - 7);
  return v;
}
// The byte written by two hex digits, high digit first; 0 for a text of
// fewer than two characters.
uint8_t HexPairValue(const TextLine& text);
bool IsHexDigit(char c);
// The byte the two hex digits at `index` (from 0) of `line` write.
uint8_t PairAt(std::string_view line, size_t index);
// '0'-'9' for 0-9, 'A'-'F' for 10-15.
char HexDigitChar(uint8_t v);
// Always two upper-case digits, '00' to 'FF'.
TextLine ByteToHex(uint8_t b);

// Puts `text` over the characters from `position` on, as far as the line
// reaches; appends it when the line ends before `position`.
void ReplaceAt(TextLine& line, size_t position, const TextLine& text);

// Replaces the last two characters of the line by the two's complement of
// the sum of the byte pairs before them. Any line is treated so, whatever it
// holds.
void FixRecordChecksum(TextLine& line);

// A valid record: ':' and an even number, at least 10, of hex digits (either
// case), nothing else; its first byte (the count) equals the number of data
// bytes, its fourth (the type) is 00 to 05, and all its bytes, checksum
// included, sum to 0 modulo 256. The faults are listed in the order they
// are looked for; a line is given the first one it has.
enum class RecordFault {
  kNone,
  kNoColon,
  kTooLong,      // longer than any record can be
  kNotHexDigit,  // a character after the ':' that is not a hex digit
  kDigitCount,   // an odd number of digits, or fewer than 10
  kByteCount,
  kRecordType,
  kChecksum,
};
RecordFault CheckRecord(std::string_view line);

// The fields of a valid record.
inline uint8_t RecordType(std::string_view record) {
  return static_cast<uint8_t>(HexDigitValue(record[7]) * 16 + HexDigitValue(record[8]));
}
uint16_t RecordAddress(std::string_view record);
// The number of data bytes a valid record holds.
size_t DataByteCount(std::string_view record);

// A valid record of type 00.
bool IsValidDataRecord(std::string_view line);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_HEX_TEXT_H_
