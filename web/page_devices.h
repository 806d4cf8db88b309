// The page's table of many devices, on the batch core (image/image_batch.h,
// params/device_table.h): the table the page's rows make, as the CSV file
// the command line reads; a CSV file's cells, for the page's rows; and the
// row "Add a device" puts after the last one. The images themselves are
// written by a batch run, as on the command line.
#ifndef VOLD_KRT_WEB_PAGE_DEVICES_H_
#define VOLD_KRT_WEB_PAGE_DEVICES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "params/parameter_reader.h"
#include "run/run_state.h"

namespace vold::web {

// Records of cells: the header (the columns' names) first, then the rows.
using CsvCells = std::vector<std::vector<std::string>>;

// The CSV file of `records`, as --table writes one; `row_lines` gets the
// line each row after the header begins on, so that a diagnostic of the
// batch can be put at its row.
std::string DevicesCsv(const CsvCells& records, std::vector<size_t>& row_lines);

// The lines of `text` as the tool reads a text file: CR LF, LF and CR each
// end one.
std::vector<std::string> TextLinesOf(std::string_view text);

// The cells of the table file `name`, read as --batch reads it, the names
// of the header's known columns as the table writes them; `faults` the
// lines it cannot read, in the tool's words. False when it cannot be
// opened.
bool DevicesOfFile(const TextLine& name, CsvCells& records, std::vector<std::string>& faults);

// The row after `last` (under `header`): the same values, with the source
// SSID raised by one, and the image named from the call and SSID as the
// page names one image. At the highest SSID the SSID stays, and
// `no_ssid_left` is set. Fields without a column take `defaults`; without
// a last row, the new row is made of `defaults` alone. A last row that
// cannot be read is copied as it is.
std::vector<std::string> NextDevice(const std::vector<std::string>& header,
                                    const std::vector<std::string>& last,
                                    const ParameterSet& defaults, bool& no_ssid_left);

}  // namespace vold::web

#endif  // VOLD_KRT_WEB_PAGE_DEVICES_H_
