// Kept apart: the kernel's arbitrary-rate interface clashes with <termios.h>.
#include <asm/termbits.h>

int vacomm_set_speed(int fd, int baud);
#include <sys/ioctl.h>

int vacomm_set_speed(int fd, int baud) {
  if (baud <= 0) return -1;
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return -1;
  tio.c_cflag &= ~CBAUD;
  tio.c_cflag |= BOTHER;
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  return ioctl(fd, TCSETS2, &tio) == 0 ? 0 : -1;
}
