// The plant telegram link's CSV logs.
#include "app/plant_io/telegram_logs.h"

#include <cstring>

#include "app/shell/trace_format.h"
#include "shared/text_utils.h"

namespace {

// Turns each logged send of a telegram into CSV rows. log_sent_telegram cuts the slots into seven
// fields with sub_message_fields, writes them to the sub-message, line and printer logs, and then
// writes the whole telegram as one row. open_telegram_logs has to run first: it names the logs and
// sets pall_log_count, which the row writers test. A resent telegram is logged again.
#define TAG(t) {t, t, nullptr, nullptr, 0, {}}
sLangText telegram_cols[11] = {
    TAG("Header  "),        TAG("tlc_sub1       "), TAG("tlc_sub2       "),
    TAG("tlc_sub3       "), TAG("tlc_sub4       "), TAG("tlc_sub5       "),
    TAG("tlc_sub6       "), TAG("tlc_sub7       "), TAG("tlc_sub8       "),
    TAG("tlc_sub9       "), TAG("tlc_sub10      "),
};
// The order must match sub_spans, since values are paired with columns by position.
sLangText sub_cols[7] = {
    TAG("tlc_Message_Type  "), TAG("tlc_line_in       "), TAG("tlc_line_out      "),
    TAG("tlc_Barcode       "), TAG("tlc_Boxs_Sofar    "), TAG("tlc_Pall_Capacity "),
    TAG("tlc_Pall_ID       "),
};
sLangText scan_cols[4] = {TAG("slc_Scan_ID  "), TAG("slc_Barcode "), TAG("slc_Destination "),
                          TAG("slc_Comments ")};
#undef TAG

// Flag word of every log here: "CSV", opened for each row.
constexpr int TELEGRAM_LOG_FLAGS = LOG_CSV | LOG_NO_OPEN;

sLog telegrams_log{};
sLog subs_log{};
sLog printer_log{};
sLog pall_logs[TELEGRAM_LOG_LINES]{};
sLog scan_logs[3]{};
int pall_log_count = 0;

void open_one(sLog& log, const char* name, sLangText* cols, int n) {
  log.open_log(name, TELEGRAM_LOG_FLAGS);
  log.register_csv_cols(cols, n);
}

// Field offsets and widths of the seven logged fields, in log order.
struct field_span {
  int offset;
  int width;
};
// Boxes so far come before capacity here but after it in the slot, so each width is taken from the
// next field in the slot, not the next row.
constexpr field_span sub_spans[7] = {
    {SUB_MESSAGE_TYPE, SUB_LINE_IN - SUB_MESSAGE_TYPE},
    {SUB_LINE_IN, SUB_LINE_OUT - SUB_LINE_IN},
    {SUB_LINE_OUT, SUB_BARCODE - SUB_LINE_OUT},
    {SUB_BARCODE, TELEGRAM_BARCODE_WIDTH},
    {SUB_BOXS_SOFAR, SUB_PALL_ID - SUB_BOXS_SOFAR},
    {SUB_PALL_CAPACITY, SUB_BOXS_SOFAR - SUB_PALL_CAPACITY},
    {SUB_PALL_ID, TELEGRAM_PALL_ID_WIDTH},
};

}  // namespace

void open_telegram_logs(int lines) {
  open_one(telegrams_log, "Telegrams", telegram_cols, 11);
  open_one(subs_log, "vanto sub messages", sub_cols, 7);
  open_one(printer_log, "Vanto Printer", sub_cols, 7);
  // Keeps the count inside pall_logs: -1 gives 0 and 35 gives 30.
  pall_log_count = lines < 0 ? 0 : lines > TELEGRAM_LOG_LINES ? TELEGRAM_LOG_LINES : lines;
  for (int l = 0; l < pall_log_count; l++) {
    char name[40];
    format_text(name, sizeof name, "Tele Pall %d", l + 1);
    open_one(pall_logs[l], name, sub_cols, 7);
  }
  const char* scans[3] = {"Scan 1", "Scan 2", "Scan QC"};
  for (int e = 0; e < 3; e++) open_one(scan_logs[e], scans[e], scan_cols, 4);
}

void sub_message_fields(const char* slot, char out[7][TELEGRAM_SUB_SIZE + 1]) {
  for (int f = 0; f < 7; f++) {
    // The slot's fields have fixed widths, so exactly that many characters are copied and the zero
    // is added after them.
    std::memcpy(out[f], slot + sub_spans[f].offset, sub_spans[f].width);
    out[f][sub_spans[f].width] = 0;
  }
}

void log_sent_telegram(const telegram_rec& t) {
  const int n = telegram_sub_count(t);
  for (int i = 0; i < n && i < TELEGRAM_SUBS; i++) {
    char fields[7][TELEGRAM_SUB_SIZE + 1];
    sub_message_fields(telegram_slot(t, i), fields);
    const char* row[7];
    for (int f = 0; f < 7; f++) row[f] = fields[f];
    if (subs_log.name[0]) subs_log.append_to_csv(row, 7);
    const char* type = fields[0];
    const int out_line = telegram_sub_b(telegram_slot(t, i));
    if ((std::strstr(type, "TO_PALL") || std::strstr(type, "PALL_FIN")) && out_line >= 1 &&
        out_line <= pall_log_count)
      pall_logs[out_line - 1].append_to_csv(row, 7);
    // PALL_FIN can reach both the line log and the printer log, TO_PALL only the line log and
    // AT_PRINT only the printer log.
    if ((std::strstr(type, "PALL_FIN") || std::strstr(type, "AT_PRINT")) && printer_log.name[0])
      printer_log.append_to_csv(row, 7);
  }
  char header[TELEGRAM_HEADER_SIZE + 1];
  telegram_copy_header(t, header);
  char slots[TELEGRAM_SUBS][TELEGRAM_SUB_SIZE + 1];
  const char* row[11] = {header};
  for (int i = 0; i < TELEGRAM_SUBS; i++) {
    // Unused slots become empty text, so the row still fills all eleven columns.
    slots[i][0] = 0;
    if (i < n) telegram_copy_sub(telegram_slot(t, i), slots[i]);
    row[i + 1] = slots[i];
  }
  if (telegrams_log.name[0]) telegrams_log.append_to_csv(row, 11);
}

void log_confirm_received() {
  const char* row[11] = {"Confirm Received", "", "", "", "", "", "", "", "", "", ""};
  if (telegrams_log.name[0]) telegrams_log.append_to_csv(row, 11);
}

sLog* scan_log(int entry) { return entry >= 0 && entry < 3 ? &scan_logs[entry] : nullptr; }
