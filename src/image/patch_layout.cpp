#include "image/patch_layout.h"

#include <string>

#include "image/hex_text.h"
#include "params/parameter_lines.h"

namespace vold {
namespace {

// A cell is the first of two data bytes, four hex digits.
constexpr size_t kCellsPerLine = kWindowDataBytes / 2;
constexpr size_t kSecondLinePosition = kFirstDataPosition + 2 * kSecondLineDataByte;

// Where each field's bytes lie: its FieldSize cells from `first_cell`, or,
// for the one field outside the cells, data byte 4 of the second line.
struct FieldPlace {
  Field field;
  size_t first_cell;
  bool in_second_line = false;
};
constexpr FieldPlace kFieldPlaces[kFieldCount] = {
    {Field::kSourceCall, 6},       {Field::kSourceSsid, 12}, {Field::kDestinationCall, 17},
    {Field::kDestinationSsid, 23}, {Field::kFlags, 1},       {Field::kSuspendTime, 0},
    {Field::kMessageToCall, 24},   {Field::kObjectName, 34}, {Field::kFlags2, 0, true},
};

// A field without its place is found here.
constexpr bool PlacesInFieldOrder() {
  for (size_t i = 0; i < kFieldCount; ++i)
    if (kFieldPlaces[i].field != static_cast<Field>(i)) return false;
  return true;
}
static_assert(PlacesInFieldOrder(), "kFieldPlaces gives every Field its place, in Field order");

size_t CellSlot(size_t cell) {
  return 1 + cell / kCellsPerLine;
}
size_t CellPosition(size_t cell) {
  return kFirstDataPosition + 4 * (cell % kCellsPerLine);
}

uint8_t ByteAt(const TextLine& line, size_t position) {
  if (line.size() < position + 1) return 0;
  return HexPairValue(line.substr(position - 1, 2));
}

// The bytes `field` gives the image: a call never set gives 0 for each of
// its characters.
std::string ImageBytes(const ParameterSet& parameters, Field field) {
  std::string bytes = FieldBytes(parameters, field);
  bytes.resize(FieldSize(field), '\0');
  return bytes;
}

}  // namespace

std::array<int, kCellCount> CellValues(const ParameterSet& parameters) {
  std::array<int, kCellCount> cells;
  cells.fill(-1);
  for (const FieldPlace& place : kFieldPlaces) {
    if (place.in_second_line) continue;
    std::string bytes = ImageBytes(parameters, place.field);
    for (size_t i = 0; i < bytes.size(); ++i)
      cells[place.first_cell + i] = static_cast<uint8_t>(bytes[i]);
  }
  return cells;
}

void PatchImageLines(RunState& state) {
  ImageLines& lines = state.Lines;
  // The second line first, then the cells in their order: on the short
  // lines of an image that is not fit, where a pair goes depends on it.
  for (const FieldPlace& place : kFieldPlaces)
    if (place.in_second_line)
      ReplaceAt(lines[0], kSecondLinePosition,
                ByteToHex(FieldNumber(state.Parameters, place.field)));
  std::array<int, kCellCount> cells = CellValues(state.Parameters);
  for (size_t cell = 0; cell < kCellCount; ++cell) {
    if (cells[cell] < 0) continue;
    ReplaceAt(lines[CellSlot(cell)], CellPosition(cell),
              ByteToHex(static_cast<uint8_t>(cells[cell])));
  }
  for (TextLine& line : lines) FixRecordChecksum(line);
}

ParameterSet ParametersInLines(const ImageLines& lines) {
  ParameterSet parameters;
  for (const FieldPlace& place : kFieldPlaces) {
    std::string bytes(FieldSize(place.field), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
      size_t cell = place.first_cell + i;
      bytes[i] = static_cast<char>(place.in_second_line
                                       ? ByteAt(lines[0], kSecondLinePosition)
                                       : ByteAt(lines[CellSlot(cell)], CellPosition(cell)));
    }
    SetFieldBytes(parameters, place.field, bytes);
  }
  return parameters;
}

}  // namespace vold
