// The serial port that the program's serial lines go through, on Linux
// termios: the working part of the window's serial components (TVaComm in
// vacomm_component.h) and what libkelvo.so is handed. It keeps the settings
// as properties, as the components did, and applies them when the port opens. The port number
// selects the device through the "COM%d" list of platform/win/com_devices.h.
// All reading is polling: nothing here runs on a thread of its own.
#pragma once

#include "platform/win/platform_api.h"

enum TVaBaudrate { br2400, br4800, br9600, br19200, br38400, br57600, br115200, brUser };
enum TVaDatabits { db7, db8 };
enum TVaStopbits { sb1, sb2 };
enum TVaParity { paNone, paOdd, paEven };

class PLATFORM_API TVaSerial {
 public:
  TVaSerial() = default;
  ~TVaSerial();
  TVaSerial(const TVaSerial&) = delete;
  TVaSerial& operator=(const TVaSerial&) = delete;

  // Settings, applied at the next Open.
  int PortNum = 0;
  TVaBaudrate Baudrate = br9600;
  int UserBaudrate = 9600;  // used with brUser
  TVaDatabits Databits = db8;
  TVaStopbits Stopbits = sb1;
  TVaParity Parity = paNone;
  bool DTREnabled = true;
  bool RTSEnabled = true;
  bool OutxCtsFlow = false;  // hardware flow control (RTS/CTS) when set
  bool XonXoff = false;

  // Opens the device of PortNum; false when it cannot be opened (missing,
  // taken, not a terminal). An open port is closed first.
  bool Open();
  void Close();
  bool Active() const { return fd_ >= 0; }

  // Discards what was received and not read / written and not sent.
  void PurgeRead();
  void PurgeWrite();
  void PurgeReadWrite();

  // Bytes received and not yet read; 0 when the port is closed.
  int ReadBufUsed() const;

  // Writes one character or a text; false when the port refused it (closed,
  // or the device did not take every byte within a second).
  bool WriteChar(char c);
  bool WriteText(const char* text);
  bool WriteBuf(const void* bytes, int count);

  // Reads one character without waiting; false when none is waiting.
  bool ReadChar(char& c);

  // Waits at most ms milliseconds for a received byte; true when one waits.
  bool WaitForData(double ms) const;
  // The open device is gone: hung up (a pulled adapter, the far end of a
  // pseudo-terminal closed) or failing on reads. False when closed.
  bool HungUp() const;

  // The device file of the last Open (empty before).
  const char* DevicePath() const { return path_; }
  // The error number of the last failure.
  int LastError() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  char path_[256] = {};
};

// Applies a speed to an open terminal: the standard rates by their names,
// any other through the kernel's arbitrary-rate interface. 0 on success.
PLATFORM_API int vacomm_set_speed(int fd, int baud);
