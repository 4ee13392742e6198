// The telegram disk store and the saved outgoing counter.
#include "app/plant_io/telegram_store.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/shell/trace_format.h"
#include "shared/folders.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"

// Keeps sub-messages for the plant in a file of fixed-size records until their telegrams are
// delivered, and the outgoing counter in a text file next to it. Storing appends at the end;
// loading walks forward from read_position and notes in the queued telegram which records it took;
// confirming overwrites those records with zeros. The functions share the global telegram_store,
// whose names are built on first need. Delivered records stay in place until a load reaches the
// end with nothing taken, and then the whole file is removed.
telegram_store_state telegram_store;

namespace {

int record_task_enable = 0;  // never set: the task is listed but does not run

int record_task() {
  trace_pair("data_file_name", telegram_store.file_name);
  return 0;
}

bool exists(const char* path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void build_names() {
  format_text(telegram_store.folder, sizeof telegram_store.folder, "%s/%s", WORKING_DIRECTORY,
              "../BORE_DATA");
  format_text(telegram_store.file_name, sizeof telegram_store.file_name, "%s/%s",
              telegram_store.folder, "BORE.dat");
  format_text(telegram_store.counter_name, sizeof telegram_store.counter_name, "%s/%s",
              telegram_store.folder, "BORE_Counter.txt");
}

FILE* open_existing() {
  FILE* f = std::fopen(telegram_store.file_name, "r+b");
  if (f) trace_pair("Open Existing", telegram_store.file_name);
  else trace_pair("Open Failed", telegram_store.file_name);
  return f;
}

}  // namespace

double stored_record_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double seconds = static_cast<double>(now) + static_cast<double>(local.tm_gmtoff);
  // 25569 days lie between 30 December 1899 and 1 January 1970, so local noon on that later day
  // gives 25569.5.
  return seconds / 86400.0 + 25569.0;
}

// One `stored_sub_msg` record.
void make_stored_record(unsigned char out[STORED_SUB_MSG_SIZE], double when, const char* slot) {
  // Clearing first gives the bytes outside the time, flag and slot, which are 8, 110 and 111, a
  // fixed value of zero.
  std::memset(out, 0, STORED_SUB_MSG_SIZE);
  // The IEEE 754 double is stored little-endian, as on the cell PC.
  unsigned char raw[8];
  std::memcpy(raw, &when, 8);
  for (int i = 0; i < 8; i++) out[i] = raw[i];
  out[STORED_FLAG] = 1;
  std::memcpy(out + STORED_SUB, slot, TELEGRAM_SUB_SIZE);
}

void open_telegram_store() {
  if (telegram_store.file_name[0] == 0) build_names();
  telegram_store.store_pending = false;
  telegram_store.store_mode = true;
  telegram_store.read_position = 0;
  prs task{};
  str_set(task.name, "Record", sizeof task.name);
  task.clock_type = CLOCK_TIME_MS;
  task.period = 300000;
  task.fn = record_task;
  task.enable = &record_task_enable;
  add_any_prance(&SYS_prance, task);
  if (!exists(telegram_store.folder)) {
    std::error_code ec;
    std::filesystem::create_directories(telegram_store.folder, ec);
    if (ec) {
      trace_pair("Cant make directory", telegram_store.folder);
      return;
    }
  }
  if (telegram_store_exists()) telegram_store.store_pending = true;
}

bool telegram_store_exists() {
  return telegram_store.file_name[0] != 0 && exists(telegram_store.file_name);
}

bool store_telegram_on_disk(const telegram_rec& t) {
  if (telegram_store.file_name[0] == 0) build_names();
  FILE* f = nullptr;
  if (telegram_store_exists()) {
    // A file that exists is opened without truncation, since "w+b" would wipe records still
    // waiting; the seek below then makes the writes append.
    f = std::fopen(telegram_store.file_name, "r+b");
    trace_pair(f ? "Open Existing" : "Open Failed", telegram_store.file_name);
  } else {
    f = std::fopen(telegram_store.file_name, "w+b");
    trace_pair(f ? "Open New" : "Open Failed", telegram_store.file_name);
  }
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const int n = telegram_sub_count(t);
  const double when = stored_record_time();
  // The count field can read as high as 99, so the loop is also held to the ten slots a telegram
  // has.
  for (int i = 0; ok && i < n && i < TELEGRAM_SUBS; i++) {
    unsigned char record[STORED_SUB_MSG_SIZE];
    make_stored_record(record, when, telegram_slot(t, i));
    ok = std::fwrite(record, 1, STORED_SUB_MSG_SIZE, f) == STORED_SUB_MSG_SIZE;
  }
  // fclose stands first so that the file is closed even after a failed write; it can also report a
  // failure of buffered output.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) trace_pair("Write Failed", telegram_store.file_name);
  // Whatever is in the file waits to be sent.
  telegram_store.store_pending = true;
  return ok;
}

bool load_telegrams_from_disk(queued_telegram& out) {
  if (!telegram_store_exists()) {
    telegram_store.store_pending = false;
    telegram_store.store_mode = false;
    return false;
  }
  out = queued_telegram{};
  telegram_clear(out.telegram);
  telegram_set_header(out.telegram, TELEGRAM_OWN_ID, TELEGRAM_PLANT_ID, TELEGRAM_TYPE);
  FILE* f = open_existing();
  if (!f) return false;
  if (std::fseek(f, telegram_store.read_position * STORED_SUB_MSG_SIZE, SEEK_SET) != 0) {
    trace_label("Seek Failed");
    std::fclose(f);
    return false;
  }
  trace_label("Seek Succ");
  bool at_end = false;
  int k = 0;
  for (; k < TELEGRAM_SUBS; k++) {
    unsigned char record[STORED_SUB_MSG_SIZE];
    bool got = false;
    // Zeroed records are passed over but still counted, so read_position stays a true file index.
    // A trailing piece shorter than 112 bytes ends the loop just as the end of the file does.
    while (std::fread(record, 1, STORED_SUB_MSG_SIZE, f) == STORED_SUB_MSG_SIZE) {
      telegram_store.read_position++;
      if (record[STORED_FLAG] != 0) {
        got = true;
        break;
      }
    }
    tracef("%s =%d", "count_read", got ? 1 : 0);
    if (!got) {
      at_end = true;
      break;
    }
    std::memcpy(telegram_slot(out.telegram, k), record + STORED_SUB, TELEGRAM_SUB_SIZE);
    telegram_set_sub_count(out.telegram, k + 1);
    // The position has already moved on, hence the minus one: if records 0 and 1 were zeroed and 2
    // was taken, read_position is 3 and 2 is noted.
    out.stored_records[k] = telegram_store.read_position - 1;
  }
  out.stored_count = k;
  std::fclose(f);
  // A partly filled telegram counts as a success: with four records left it is returned with count
  // 04, and the next call deals with the end of the file.
  if (k > 0) {
    trace_label("Adding Genueine");
    return true;
  }
  // The end with nothing taken: every record was delivered.
  if (at_end) {
    std::remove(telegram_store.file_name);
    telegram_store.read_position = 0;
    telegram_store.store_pending = false;
    telegram_store.store_mode = false;
  }
  return false;
}

// Overwriting keeps every record at its index, so read_position and the numbers noted in other
// queued telegrams stay valid. The zero in byte 9 is what makes a later load skip the record. A
// failed write is traced and the remaining records are still tried.
void mark_stored_delivered(const queued_telegram& q) {
  if (q.stored_count <= 0 || !telegram_store_exists()) return;
  FILE* f = open_existing();
  if (!f) return;
  unsigned char zeros[STORED_SUB_MSG_SIZE] = {};
  for (int i = 0; i < q.stored_count; i++)
    if (std::fseek(f, q.stored_records[i] * STORED_SUB_MSG_SIZE, SEEK_SET) != 0 ||
        std::fwrite(zeros, 1, STORED_SUB_MSG_SIZE, f) != STORED_SUB_MSG_SIZE)
      trace_pair("Write Failed", telegram_store.file_name);
  std::fclose(f);
}

// Delivered records need no care here, as the load skips them by their zero flag.
void rewind_telegram_store() {
  telegram_store.read_position = 0;
  telegram_store.store_pending = telegram_store_exists();
  telegram_store.store_mode = true;
}

void add_demo_sub_message() {
  telegram_rec t;
  telegram_clear(t);
  telegram_set_header(t, TELEGRAM_OWN_ID, TELEGRAM_PLANT_ID, TELEGRAM_TYPE);
  telegram_sub_values v;
  v.message_type = "Demo";
  v.line_out = 1;
  v.barcode = "12345678";
  v.pall_id = "p1234";
  telegram_add_sub(t, v);
  store_telegram_on_disk(t);
}

int load_telegram_counter() {
  if (telegram_store.file_name[0] == 0) build_names();
  FILE* f = std::fopen(telegram_store.counter_name, "r");
  if (!f) return 0;
  int counter = 0;
  // Anything unreadable or outside 0..9998 falls back to 0, from which telegram_counter_after goes
  // on with 1.
  if (std::fscanf(f, "%d", &counter) != 1 || counter < 0 || counter > 9998) counter = 0;
  std::fclose(f);
  return counter;
}

void save_telegram_counter(int counter) {
  if (telegram_store.file_name[0] == 0) build_names();
  FILE* f = std::fopen(telegram_store.counter_name, "w");
  if (!f) {
    trace_pair("Open Failed", telegram_store.counter_name);
    return;
  }
  std::fprintf(f, "%d\n", counter);
  std::fclose(f);
}
