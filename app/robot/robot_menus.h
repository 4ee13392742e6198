// The robot entries of the development menus: per robot, the job transfers,
// and the robot test window. Each entry's argument is its robot's index.
#pragma once

int menu_download_to_robot();
int menu_download_without_locations();
int menu_upload_from_robot();
int menu_download_to_all_robots();
int menu_delete_all_jobs();
