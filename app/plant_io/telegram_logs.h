// The CSV logs of the plant telegram link in the logs folder: every sent
// telegram ("Telegrams"), every sub-message of a sent telegram ("vanto sub
// messages"), again per palletising line for the boxes put on and the
// pallets finished on it ("Tele Pall <line>"), again for the label printers
// ("Vanto Printer"), and the box reads of the three scanners ("Scan 1",
// "Scan 2", "Scan QC"). A log opens its file for each row, so a log that
// cannot be written loses only that row.
#pragma once

#include "app/plant_io/telegram_rec.h"
#include "shared/logs.h"

constexpr int TELEGRAM_LOG_LINES = 30;

// Opens the logs; `lines` is the number of palletising lines (at most 30).
void open_telegram_logs(int lines);
// The rows of one sent telegram: one per sub-message (with its copies in a
// line's and the printer log), then the telegram's own row.
void log_sent_telegram(const telegram_rec& t);
// The "Telegrams" row of an accepted confirmation.
void log_confirm_received();
// The scanner log of entry 0, 1 or 2 (null outside).
sLog* scan_log(int entry);
// The sub-message's seven fields as their characters (message type, line
// in, line out, barcode, boxes so far, pallet capacity, pallet id).
void sub_message_fields(const char* slot, char out[7][TELEGRAM_SUB_SIZE + 1]);
