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

#include "run/run_state.h"

namespace vold {

// '0'-'9' give 0-9, 'A'-'F' and 'a'-'f' give 10-15. Other characters are not
// rejected; they give other values.
uint8_t HexDigitValue(char ch);
// The byte written by two hex digits, high digit first; 0 for a text of
// fewer than two characters.
uint8_t HexPairValue(const TextLine& text);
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

// A valid data record: ':' and an even number, at least 10, of hex digits,
// nothing else; the count byte equals the number of data bytes, the type
// byte is 00, and all bytes, checksum included, sum to 0 modulo 256.
bool IsValidDataRecord(const TextLine& line);
// The number of data bytes a valid data record holds.
size_t DataByteCount(const TextLine& record);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_HEX_TEXT_H_
