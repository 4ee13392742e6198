/*
 * Gives the two set-up items declared extern in the header their single storage.
 */
#include "shared/setup_items.h"

sUser Plint_Setup;
sUser Plint_Setup_Application;
