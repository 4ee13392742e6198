// The program's folders, set once by its start-up and read by the library:
// the working folder (the current folder at start), the base folder beside it
// ("<working>/.."), the application-data folder, the language texts' folder
// and the folder of run-time data files.
#pragma once

#include "shared/file_copy.h"  // BASE_DIRECTORY
#include "shared/ondara_api.h"
#include "shared/text_utils.h"

extern ONDARA_API char WORKING_DIRECTORY[TEXT_SIZE];
extern ONDARA_API char APP_DIRECTORY[TEXT_SIZE];
extern ONDARA_API char LANG_DIRECTORY[TEXT_SIZE];
extern ONDARA_API char AUTO_DATA_DIRECTORY[TEXT_SIZE];
