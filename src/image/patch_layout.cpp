#include "image/patch_layout.h"

#include "image/hex_text.h"

namespace vold {
namespace {

constexpr size_t kCellsPerLine = 8;
constexpr size_t kFirstDataPosition = 10;  // data byte 0 of a record
constexpr size_t kFlags2Position = 18;     // data byte 4 of the second line

// Where a field's bytes lie among the cells.
struct CellRun {
  size_t first;
  size_t count;
};
constexpr CellRun kSuspendTimeCells{0, 1};
constexpr CellRun kFlagsCells{1, 1};
constexpr CellRun kSourceCallCells{6, kCallLength};
constexpr CellRun kSourceSsidCells{12, 1};
constexpr CellRun kDestinationCallCells{17, kCallLength};
constexpr CellRun kDestinationSsidCells{23, 1};
constexpr CellRun kMessageToCallCells{24, 10};
constexpr CellRun kObjectNameCells{34, 10};

size_t CellSlot(size_t cell) {
  return 1 + cell / kCellsPerLine;
}
size_t CellPosition(size_t cell) {
  return kFirstDataPosition + 4 * (cell % kCellsPerLine);
}

template <typename Bytes>
void PutBytes(std::array<int, kCellCount>& cells, CellRun run, const Bytes& bytes) {
  for (size_t i = 0; i < run.count; ++i)
    cells[run.first + i] = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
}

void PutByte(std::array<int, kCellCount>& cells, CellRun run, uint8_t value) {
  cells[run.first] = value;
}

uint8_t ByteAt(const TextLine& line, size_t position) {
  if (line.size() < position + 1) return 0;
  return HexPairValue(line.substr(position - 1, 2));
}

uint8_t CellIn(const ImageLines& lines, size_t cell) {
  return ByteAt(lines[CellSlot(cell)], CellPosition(cell));
}

template <typename Bytes>
void TakeBytes(const ImageLines& lines, CellRun run, Bytes& bytes) {
  for (size_t i = 0; i < run.count; ++i) bytes[i] = static_cast<char>(CellIn(lines, run.first + i));
}

}  // namespace

std::array<int, kCellCount> CellValues(const ParameterSet& parameters) {
  std::array<int, kCellCount> cells;
  cells.fill(-1);
  PutByte(cells, kSuspendTimeCells, parameters.SuspendTime);
  PutByte(cells, kFlagsCells, parameters.Flags);
  PutBytes(cells, kSourceCallCells, parameters.SourceCall);
  PutByte(cells, kSourceSsidCells, parameters.SourceSsid);
  PutBytes(cells, kDestinationCallCells, parameters.DestinationCall);
  PutByte(cells, kDestinationSsidCells, parameters.DestinationSsid);
  PutBytes(cells, kMessageToCallCells, parameters.MessageToCall);
  PutBytes(cells, kObjectNameCells, parameters.ObjectName);
  return cells;
}

void PatchImageLines(RunState& state) {
  ImageLines& lines = state.Lines;
  ReplaceAt(lines[0], kFlags2Position, ByteToHex(state.Parameters.Flags2));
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
  parameters.Flags2 = ByteAt(lines[0], kFlags2Position);
  parameters.SuspendTime = CellIn(lines, kSuspendTimeCells.first);
  parameters.Flags = CellIn(lines, kFlagsCells.first);
  parameters.SourceCall.resize(kCallLength);
  TakeBytes(lines, kSourceCallCells, parameters.SourceCall);
  parameters.SourceSsid = CellIn(lines, kSourceSsidCells.first);
  parameters.DestinationCall.resize(kCallLength);
  TakeBytes(lines, kDestinationCallCells, parameters.DestinationCall);
  parameters.DestinationSsid = CellIn(lines, kDestinationSsidCells.first);
  TakeBytes(lines, kMessageToCallCells, parameters.MessageToCall);
  TakeBytes(lines, kObjectNameCells, parameters.ObjectName);
  return parameters;
}

}  // namespace vold
