// The pattern list export: every pallet pattern with its box data as a
// comma-separated file "file.csv" in the current folder, for use outside
// the system.
#pragma once

#include <string>

constexpr const char* PATTERN_EXPORT_FILE = "file.csv";
constexpr const char* PATTERN_EXPORT_HEADER =
    "Name,Base,Box_Side_X,Box_Side_Y,Box_Side_Z,Pall_Box_Weight,Pall_Bottle_Size";

// A value as a CSV field: as it stands, or quoted with its quotes doubled
// when it holds a comma, a quote or a line break.
std::string csv_field(const char* value);
// Writes the export file: the header and one row per pattern, oldest
// first. 0 when written; -1 when the file cannot be opened (a message says
// so and the program goes on).
int export_pallets_csv();
