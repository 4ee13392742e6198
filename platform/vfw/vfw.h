// The capture window calls of Video for Windows the capture code makes, over
// a simulated capture driver 0. The driver's frames are the picture files of
// one folder in name order, over and over: the environment's
// DUROVAZOD_CAPTURE, else "capture" under the current folder (or what
// vfw_set_capture_folder chose). Its video format is a bottom-up device-
// independent bitmap of the first picture's size, 24 bits (blue, green,
// red) unless vfw_set_capture_bits chose 16 (5 bits each of red, green and
// blue) or 8 (grey); other depths are reported as they are and give black
// frames. The window is a child widget of the parent handle (a QWidget);
// while the preview runs it shows the frames at the preview rate from the
// window thread's event loop.
#pragma once

#include <cstdint>
#include <string>

using HWND = void*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr UINT WM_CAP_START = 0x400;
constexpr UINT WM_CAP_SET_CALLBACK_FRAME = WM_CAP_START + 5;
constexpr UINT WM_CAP_DRIVER_CONNECT = WM_CAP_START + 10;
constexpr UINT WM_CAP_DRIVER_GET_NAME = WM_CAP_START + 12;
constexpr UINT WM_CAP_DRIVER_GET_VERSION = WM_CAP_START + 13;
constexpr UINT WM_CAP_DRIVER_GET_CAPS = WM_CAP_START + 14;
constexpr UINT WM_CAP_FILE_SAVEDIB = WM_CAP_START + 25;
constexpr UINT WM_CAP_GET_VIDEOFORMAT = WM_CAP_START + 44;
constexpr UINT WM_CAP_SET_PREVIEW = WM_CAP_START + 50;
constexpr UINT WM_CAP_SET_PREVIEWRATE = WM_CAP_START + 52;
constexpr UINT WM_CAP_GET_STATUS = WM_CAP_START + 54;
constexpr UINT WM_CAP_GRAB_FRAME_NOSTOP = WM_CAP_START + 61;
constexpr UINT WM_CAP_SET_SEQUENCE_SETUP = WM_CAP_START + 64;
constexpr UINT WM_CAP_GET_SEQUENCE_SETUP = WM_CAP_START + 65;

constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

struct CAPDRIVERCAPS {
  uint32_t wDeviceIndex;
  int32_t fHasOverlay, fHasDlgVideoSource, fHasDlgVideoFormat, fHasDlgVideoDisplay;
  int32_t fCaptureInitialized, fDriverSuppliesPalettes;
  uint32_t hVideoIn, hVideoOut, hVideoExtIn, hVideoExtOut;
};
static_assert(sizeof(CAPDRIVERCAPS) == 44, "the driver capabilities hold 44 bytes");

struct CAPSTATUS {
  uint32_t uiImageWidth, uiImageHeight;
  int32_t fLiveWindow, fOverlayWindow, fScale;
  int32_t ptScrollX, ptScrollY;
  int32_t fUsingDefaultPalette, fAudioHardware, fCapFileExists;
  uint32_t dwCurrentVideoFrame, dwCurrentVideoFramesDropped, dwCurrentWaveSamples, dwCurrentTimeElapsedMS;
  uint32_t hPalCurrent;
  int32_t fCapturingNow;
  uint32_t dwReturn, wNumVideoAllocated, wNumAudioAllocated;
};
static_assert(sizeof(CAPSTATUS) == 76, "the capture status holds 76 bytes");

struct CAPTUREPARMS {
  uint32_t dwRequestMicroSecPerFrame;
  int32_t fMakeUserHitOKToCapture;
  uint32_t wPercentDropForError;
  int32_t fYield;
  uint32_t dwIndexSize, wChunkGranularity;
  int32_t fUsingDOSMemory;
  uint32_t wNumVideoRequested;
  int32_t fCaptureAudio;
  uint32_t wNumAudioRequested, vKeyAbort;
  int32_t fAbortLeftMouse, fAbortRightMouse, fLimitEnabled;
  uint32_t wTimeLimit;
  int32_t fMCIControl, fStepMCIDevice;
  uint32_t dwMCIStartTime, dwMCIStopTime;
  int32_t fStepCaptureAt2x;
  uint32_t wStepCaptureAverageFrames, dwAudioBufferSize;
  int32_t fDisableWriteCache;
  uint32_t AVStreamMaster;
};
static_assert(sizeof(CAPTUREPARMS) == 96, "the capture parameters hold 96 bytes");

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth, biHeight;
  uint16_t biPlanes, biBitCount;
  uint32_t biCompression, biSizeImage;
  int32_t biXPelsPerMeter, biYPelsPerMeter;
  uint32_t biClrUsed, biClrImportant;
};

struct RGBQUAD {
  uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct VIDEOHDR {
  unsigned char* lpData;
  uint32_t dwBufferLength, dwBytesUsed, dwTimeCaptured;
  uintptr_t dwUser;
  uint32_t dwFlags;
  uintptr_t dwReserved[4];
};

using CAPVIDEOCALLBACK = LRESULT (*)(HWND window, VIDEOHDR* header);

HWND capCreateCaptureWindowA(const char* title, uint32_t style, int x, int y, int width, int height,
                             HWND parent, int id);
bool IsWindow(HWND window);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ------------------------------------------------------------ simulation

struct sVfw_Driver {
  int bits = 24;               // of the video format
  int connected = 0;
  int preview = 0;             // 1 while the preview runs
  int preview_rate_ms = 0;
  int frames = 0;              // frames handed to the frame callback
  int messages = 0;            // messages sent to a capture window
  CAPTUREPARMS parms{};        // as last set
  std::string title;
  uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  HWND parent = nullptr;
  std::string last_saved;
};

void vfw_set_capture_folder(const std::string& folder);
std::string vfw_capture_folder();
void vfw_set_capture_bits(int bits);
sVfw_Driver* vfw_driver();
// Destroys the capture windows and forgets the driver's settings (tests).
void vfw_reset();
