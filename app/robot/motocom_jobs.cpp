// The kit driver's jobs: the directory, downloads, deletes and uploads.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "app/robot/motocom_driver.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_jobs.h"
#include "app/shell/message_boxes.h"
#include "platform/motocom/motocom.h"
#include "shared/file_copy.h"
#include "shared/text_utils.h"

namespace {

short handle() { return static_cast<short>(motocom_handle); }

bool same_folder(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The kit takes a download from the folder its handle was opened on: a link
// opened on another folder is closed so the next request reopens on the
// download folder.
void use_download_folder(int r) {
  if (same_folder(motocom_folder, JOB_DOWNLOAD_FOLDER) && motocom_handle >= 0 &&
      same_folder(motocom_open_folder, JOB_DOWNLOAD_FOLDER))
    return;
  if (motocom_handle >= 0) motocom_close(r);
  motocom_set_folder(JOB_DOWNLOAD_FOLDER);
}

// The kit's name of a job file: ".JBI" added when the name has none.
void move_to_record(const char* name) {
  char file[TEXT_SIZE];
  snprintf(file, sizeof file, strchr(name, '.') ? "%s" : "%s.JBI", name);
  move_job_to_record(motocom_folder, file);
}

// The kit lists "NAME.JBI"; the table's callers name the job without the
// extension. Both forms name the same job.
bool same_job(const char* listed, const char* name) {
  char a[MOTOCOM_JOB_NAME_SIZE], b[MOTOCOM_JOB_NAME_SIZE];
  str_set(a, listed, sizeof a);
  str_set(b, name, sizeof b);
  for (char* t : {a, b}) {
    const size_t n = strlen(t);
    if (n > 4 && strcasecmp(t + n - 4, ".JBI") == 0) t[n - 4] = 0;
  }
  return a[0] == b[0] && strings_compare(a, b);
}

// The kit's own downloads move each job they sent into "record". Through
// the table's role the caller keeps the record (robot_download_job's keep
// record): a download to every robot leaves the files in place until the
// last robot has had them.
int download_into_record(int r, const char* name) {
  const int result = motocom_download_job(r, name);
  if (result == 0) move_to_record(name);
  return result;
}

}  // namespace

int motocom_read_job_directory(int r) {
  if (!motocom_online(r)) return 0;
  quick_allocate_buffer(&motocom_job_list);
  if (motocom_ensure_link(r)) {
    robot_com_trace("Couldnt Open");
    return -1;
  }
  robot_com_trace("Looking Dir");
  char name[MOTOCOM_JOB_NAME_SIZE] = {};
  for (int result = BscFindFirst(handle(), name, sizeof name); result == 0;
       result = BscFindNext(handle(), name, sizeof name)) {
    char record[MOTOCOM_JOB_NAME_SIZE] = {};
    str_set(record, name, sizeof record);
    add_to_buffer(&motocom_job_list, record);
    motocom_pause(nullptr);
  }
  robot_com_trace("fOUND jOBS", num_in_buffer(&motocom_job_list));
  robot_com_trace("fINISHED Read Directory");
  return 0;
}

int motocom_download_job(int r, const char* name) {
  char caption[100];
  snprintf(caption, sizeof caption, "Download To Robot %d", r + 1);
  show_msg(caption, name, nullptr, 1);
  const int result = motocom_replace_job(r, name);
  if (result) show_msg_timed("Download", name, "==== FAILURE =====", 5);
  hide_msg();
  return result;
}

int motocom_replace_job(int r, const char* name) {
  if (!motocom_online(r)) return 0;
  if (!name || !name[0]) return ROBOT_CANT_READ_FILE;
  use_download_folder(r);
  robot_com_trace("Write  Job");
  if (motocom_ensure_link(r)) {
    robot_com_trace("Couldnt Open COM");
    return -1;
  }
  // The controller replaces a job of that name once the new one has arrived
  // whole, so the robot's copy is not deleted first: a download that fails
  // leaves the robot with its old job.
  robot_com_trace("Try BscDownLoad", name);
  motocom_pause("Download Job");
  const int result = BscDownLoad(handle(), name);
  if (result) {
    robot_com_trace("Write Job Failed");
    return result;
  }
  robot_com_trace("Write Job OK");
  return 0;
}

int motocom_download_all_jobs(int r) {
  if (!motocom_online(r)) return 0;
  if (motocom_handle >= 0) motocom_close(r);
  motocom_set_folder(JOB_DOWNLOAD_FOLDER);
  const int first_failure = send_each_job_file(
      motocom_folder, [r](const char* name) { return download_into_record(r, name); });
  show_msg_timed("Download", "==== FINISHED =====", nullptr, 3);
  return first_failure;
}

int motocom_download_job_file(int r, const char* folder, const char* name) {
  motocom_set_folder(JOB_DOWNLOAD_FOLDER);
  char from[TEXT_SIZE], to[TEXT_SIZE];
  job_path(from, sizeof from, folder, nullptr);
  job_path(to, sizeof to, JOB_DOWNLOAD_FOLDER, nullptr);
  if (copy_file_to_Diff_Dir(name, from, to) != 0) return -1;
  if (!motocom_online(r)) return 0;
  if (motocom_handle >= 0) motocom_close(r);
  char pattern[TEXT_SIZE];
  snprintf(pattern, sizeof pattern, "%s\\*.jbi", folder ? folder : "");
  robot_com_trace("Download Dir", pattern);
  return download_into_record(r, name);
}

int motocom_delete_job(int r, const char* name) {
  if (!motocom_online(r)) return 0;
  robot_trace("Delete  Job");
  if (motocom_ensure_link(r)) {
    robot_com_trace("Couldnt Open");
    return -1;
  }
  robot_com_trace("Checking - For ", name);
  robot_trace("Try Select !!!!!!!!", name);
  robot_trace("Try Select !!!!!!!!", name);
  motocom_pause("Select Job");
  if (BscSelectJob(handle(), name)) {
    robot_com_trace("Select Fail", name);
    return ROBOT_NO_MORE_JOBS;
  }
  show_msg("Deleting", name, nullptr, 0);
  motocom_pause("Deleting");
  const int result = BscDeleteJob(handle());
  if (result) show_msg("Delete Fail", name, nullptr, 0);
  else hide_msg();
  return result;
}

int motocom_upload_job(int r, const char* name) {
  char caption[100];
  snprintf(caption, sizeof caption, "Upload From Robot %d", r + 1);
  if (!motocom_online(r)) return 0;
  if (motocom_handle >= 0) motocom_close(r);
  show_msg(caption, "Start", nullptr, 1);
  motocom_set_folder(JOB_UPLOAD_FOLDER);
  motocom_read_job_directory(r);
  if (motocom_ensure_link(r)) {
    robot_com_trace("Couldnt Open");
    return 0;
  }
  robot_com_trace("Looking First");
  const bool all = !name || !name[0];
  int result = 0;
  for (int i = 0; i < num_in_buffer(&motocom_job_list); i++) {
    const char* listed = static_cast<const char*>(position_in_buffer(&motocom_job_list, i));
    show_msg(caption, listed, nullptr, 1);
    if (all && listed[0] == '_') {
      robot_com_trace("Skipped Upload", listed);
      continue;
    }
    if (!all && !same_job(listed, name)) continue;
    // The kit writes the fetched job over the local file only once it has
    // arrived whole, so the old file is not deleted first.
    result = motocom_upload_one_job(r, listed);
    if (result) break;
  }
  show_msg_timed(caption, "Finished", result ? "Failed" : "OK", 5);
  return result;
}

int motocom_upload_one_job(int r, const char* name) {
  if (!motocom_online(r)) return 0;
  robot_com_trace("Moo_UpLoad_Job", name);
  if (motocom_ensure_link(r)) {
    robot_com_trace("Couldnt Open");
    return -10;
  }
  motocom_pause("Upload");
  const int result = BscUpLoad(handle(), name);
  if (result == 0) robot_com_trace("Moo_UpLoad_Job Job OK");
  else robot_com_trace("Moo_UpLoad_Job Job Failed", name);
  return result;
}
