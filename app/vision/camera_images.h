// Pictures grabbed from the cell's cameras and saved for other windows.
#pragma once

// Grabs a frame of the chosen camera and saves it as "<base>/images/image.bmp",
// whose path goes into path (900 characters). 0, or -1 when the camera
// choice was cancelled (path then untouched). While the cell has no camera
// driver nothing is grabbed: the folder is made, the path is given, and
// whatever picture an earlier save left there stays.
int save_camera_image(char* path);
