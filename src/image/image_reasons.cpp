/*
 * Builds the sentences that say why an image, a record or a target file is refused, with a few
 * warnings and hints. RecordFaultText takes a fault already found in a line and goes back to the
 * line for its details; the others work from the line numbers, slots and names they are handed.
 * Record sizes and addresses come from the constants that capture checks against, so the words
 * follow the rules. Nothing here prints or keeps state: callers pass the text on to the
 * diagnostics.
 */
#include "image/image_reasons.h"

#include "image/image_format.h"
#include "params/text_helpers.h"
#include "run/byte_scan.h"

namespace vold {
namespace {

// Puts the high byte before the low one and drops bits above 16. An expected window address fits:
// the highest anchor, 420F, gives 425F at slot 6.
std::string HexAddress(unsigned address) {
  return ByteToHex(static_cast<uint8_t>(address >> 8)) + ByteToHex(static_cast<uint8_t>(address));
}

std::string WindowLineName(size_t slot) {
  return slot == 1 ? "the parameter record"
                   : "line " + std::to_string(slot - 1) + " after the parameter record";
}

}  // namespace

// `fault` must be what CheckRecord found in this same `line`, since the cases index into the line
// without checking its length again.
std::string RecordFaultText(std::string_view line, RecordFault fault) {
  switch (fault) {
    case RecordFault::kNone:
      return "a valid record";
    case RecordFault::kNoColon:
      return line.empty() ? "not a record: the line is empty"
                          : "not a record: a record begins with \":\"";
    case RecordFault::kTooLong:
      return "not a record: " + std::to_string(line.size()) +
             " characters or more, longer than any record (" +
             std::to_string(kLongestRecordLength) + ")";
    case RecordFault::kNotHexDigit: {
      // Starts past the ":". The index counts from 0 and the column told from 1: in ":10G" the
      // loop stops at index 3, told as column 4.
      size_t column = 1;
      while (column < line.size() && IsHexDigit(line[column])) ++column;
      // Unsigned, so that a byte above 127 is told as 128 to 255 and not as a negative number.
      // Only printable ASCII is quoted as itself.
      unsigned char c = static_cast<unsigned char>(line[column]);
      std::string shown = "byte " + std::to_string(c);
      if (c >= 32 && c < 127) shown.assign({'"', line[column], '"'});
      return "not a record: " + shown + " at column " + std::to_string(column + 1) +
             " is not a hex digit";
    }
    case RecordFault::kDigitCount:
      // The ":" is left out of both numbers, so the least told is 10 digits, for a record without
      // data.
      return Words({"not a record: ", line.size() - 1,
                    " hex digits after \":\"; a record has an even number, at least ",
                    kShortestRecordLength - 1});
    case RecordFault::kByteCount:
      return "byte count " + ByteToHex(PairAt(line, 1)) + " (" + std::to_string(PairAt(line, 1)) +
             ") does not match the " + std::to_string(DataByteCount(line)) +
             " data bytes of the record";
    // Index 7 follows the ":", two digits of byte count and four of address.
    case RecordFault::kRecordType:
      return Words({"record type ", ByteToHex(PairAt(line, 7)), " is not one of ",
                    ByteToHex(kDataRecordType), " to ", ByteToHex(kLastRecordType)});
    // A valid record's bytes, checksum included, add up to 0 modulo 256, so taking the sum from
    // the stored checksum gives the right one. For ":00000001FE" the sum is FF, and FE - FF wraps
    // to FF.
    case RecordFault::kChecksum: {
      uint8_t stored = PairAt(line, line.size() - 2);
      uint8_t sum = 0;  // the line's digits are known to be hex digits here
      SumHexPairs(line.substr(1), sum);
      uint8_t right = static_cast<uint8_t>(stored - sum);
      return "checksum " + ByteToHex(stored) + " does not match the record; it should be " +
             ByteToHex(right);
    }
  }
  return "";
}

// Data bytes count from 0, so reaching byte 4 takes at least 5 of them.
std::string SecondLineReason() {
  return Words({"line ", kSecondLine, " receives flags 2 in its data byte ", kSecondLineDataByte,
                ", so it must be a data record of at least ", kSecondLineDataByte + 1,
                " data bytes"});
}

std::string AnchorTooEarlyReason(size_t line) {
  return Words({"the parameter record (a line beginning \"", kAnchorPrefix, "\") is line ", line,
                "; it must come after line ", kSecondLine});
}

std::string AnchorAfterEndReason(size_t end_line) {
  return Words({"the parameter record comes after the end-of-file record of line ", end_line});
}

// An empty line is no fault elsewhere in the image, so the window check needs this reason of its
// own.
std::string WindowLineEmptyReason(size_t slot) {
  return Words({WindowLineName(slot), " must be a data record of ", kWindowDataBytes,
                " data bytes; the line is empty"});
}

std::string WindowLineNotDataReason(size_t slot) {
  return Words(
      {WindowLineName(slot), " must be a data record of ", kWindowDataBytes, " data bytes"});
}

std::string WindowLineAddressReason(size_t slot, unsigned expected, unsigned found) {
  return Words({WindowLineName(slot), " must be at address ", HexAddress(expected),
                " hex; it is at ", HexAddress(found), " hex"});
}

std::string WindowCutShortReason(size_t anchor_line) {
  return Words({"the image ends before this line; the parameter record of line ", anchor_line,
                " must be followed by ", CountWord(kWindowLines - 1), " ", kWindowDataBytes,
                "-byte data records"});
}

std::string NoEndRecordReason() {
  return Words({"the image ends before this line without an end-of-file record (\"",
                kEndOfFileRecord, "\"); the file may be cut off"});
}

NamedText NoAnchorReason(const TextLine& image) {
  return Named(
      FileName{image},
      Words({": no line begins \"", kAnchorPrefix, "\", the record of ", kWindowDataBytes,
             " data bytes at ", HexAddress(kParameterAddress), " hex where the parameters go"}));
}

// Used when there is no anchor but a longer record spans the address: one of 32 data bytes at 41F0
// runs to 420F and so holds 4200.
std::string CoveringRecordReason(size_t data_bytes) {
  return Words({"no line begins \"", kAnchorPrefix, "\"; this record of ", data_bytes,
                " data bytes holds address ", HexAddress(kParameterAddress),
                " hex, where the parameters go: the image must be written with ", kWindowDataBytes,
                " data bytes per record"});
}

// Capture calls this even when no Ctrl-Z cut the image short, with `line` 0, and then leaves the
// text unused.
std::string CtrlZCutReason(size_t line, const CtrlZTail& tail) {
  return CtrlZAtLineText(line, "the image", tail);
}

NamedText CtrlZAfterEndWarning(const TextLine& image, const CtrlZTail& tail,
                               const TextLine& target) {
  return Named(FileName{image}, ": ",
               CtrlZEndsText("after the end-of-file record", "the image", tail, "copied to "),
               FileName{target});
}

NamedText NotAcceptedReason(const TextLine& target) {
  return Named(FileName{target}, ": not written, since the source image was not accepted");
}

NamedText SourceChangedReason(const TextLine& source) {
  return Named(FileName{source}, ": the source image changed after it was first read");
}

NamedText TargetIsParameterFileReason(const TextLine& target, const TextLine& parameter_file) {
  return Named(FileName{target}, ": the target is the parameter file ", FileName{parameter_file},
               " that this run reads; it is left as it was");
}

NamedText UnextractableReason(const TextLine& image, const std::string& why) {
  return Named(FileName{image}, ": no parameter file gives what this image holds: ", why);
}

NamedText InspectHint(const TextLine& image) {
  return Named("to see what the image holds, run vold_krt --inspect ", FileName{image});
}

NamedText ExtractTargetIsImageReason(const TextLine& name, const TextLine& image) {
  return Named(FileName{name}, ": the file to write is the image ", FileName{image},
               " that this run reads; it is left as it was");
}

}  // namespace vold
