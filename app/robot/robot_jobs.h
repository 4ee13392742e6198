// Robot jobs between the PC and the controllers: one INFORM file <name>.JBI
// per job in the exchange folders beside the working folder, the download
// folder "..\MDOWN" (with its "record" sub-folder, which keeps the last job
// sent under each name) and the upload folder "..\MUP".
#pragma once

#include <functional>

#include "robot_link/pass_to_dll.h"

constexpr const char* JOB_DOWNLOAD_FOLDER = "..\\MDOWN";
constexpr const char* JOB_UPLOAD_FOLDER = "..\\MUP";
constexpr int JOB_NAME_SIZE = 100;

// folder/name with "/" for "\", found without regard to letter case when it
// exists (as written otherwise). name may be null for the folder itself.
void job_path(char* out, int size, const char* folder, const char* name);

// Sends every "*.jbi" file of the folder, its name in capitals, with send;
// the names are taken first, since a send may move its file away. Traces
// "Download Dir" and each "Job To Download". The first failure, or 0.
int send_each_job_file(const char* folder, const std::function<int(const char* name)>& send);

// Moves a sent job file of the folder into its "record" sub-folder: 0, or
// -1 with the file left in place (no "record" folder, a failed copy).
int move_job_to_record(const char* folder, const char* file);

// Sends <name>.JBI of the download folder (an extension given with the name
// is dropped). strip: the empty position section is taken out first; keep
// record: a sent file moves into "record"; show: the message window.
int robot_download_job(sPass_To_Dll* table, int r, const char* name, unsigned char keep_record,
                       unsigned char show, unsigned char strip);
// Copies the file from the folder into the download folder, then sends it
// with keep record set; -1 when the copy fails.
int robot_download_job_file(sPass_To_Dll* table, int r, const char* folder, const char* name,
                            unsigned char show, unsigned char strip);
// Every job file of the download folder; the first failure, or 0.
int robot_download_all_jobs(sPass_To_Dll* table, int r, unsigned char keep_record,
                            unsigned char strip);
// Every job of the robot's job list deleted, or fetched into the upload
// folder; the first failure, or 0.
int robot_delete_all_jobs(sPass_To_Dll* table, int r);
int robot_upload_all_jobs(sPass_To_Dll* table, int r);

// Rewrites <name> of the download folder without its position section:
// 0 done, 1 the section holds positions, 256 the file cannot be read, 128
// the new file cannot be written (the old one then stays as it was).
int strip_job_positions(const char* file_name);
